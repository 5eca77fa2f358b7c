/*
 * Declares a page whose FormShow fills or locks two edits, whose Next validates and stores them,
 * and whose event filter screens typed keys.
 */
#pragma once

#include "ParamPage.h"

class QLabel;
class QLineEdit;

// The user's INN and the register's RNM.
class TfmINN : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmINN(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QLineEdit* edtINN = nullptr;
    QLineEdit* edtRNM = nullptr;
    QLabel* lblInfo = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
