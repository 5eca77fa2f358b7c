/*
 * Declares the page that picks the kind of link and the administrator password; the list position
 * decides which connection page follows.
 */
#pragma once

#include "ParamPage.h"

class QLabel;
class QLineEdit;
class QListWidget;

// Serial port or network, and the system administrator's password.
class TfmSelectPortType : public TParamPage
{
    Q_OBJECT
public:
    explicit TfmSelectPortType(QWidget* parent = nullptr);
    void FormShow() override;
    void Next() override;

    QListWidget* listBox = nullptr;
    QLabel* lbl1 = nullptr;
    QLineEdit* edtSysAdminPassword = nullptr;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
