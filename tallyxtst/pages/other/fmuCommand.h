#pragma once

#include "untPages.h"

class QLineEdit;
class QPlainTextEdit;

// "Команда": a raw command as hex bytes, the list of command codes the device does not support,
// and a ping of a network address through the register.
class TfmCommand : public TPage
{
    Q_OBJECT
public:
    explicit TfmCommand(QWidget* owner = nullptr);

    QLineEdit* edtTxData;
    QLineEdit* edtRxData;
    QPlainTextEdit* memOut;
    QLineEdit* edtURL;
    QLineEdit* edtPingResult;
    QLineEdit* edtPingTime;

private:
    QWidget* CreateCommandBox();
    QWidget* CreatePingBox();
    void btnSendClick();
    void btnUnsupportedClick();
    void Scan();
    void btnPingClick();
};
