#pragma once

#include <QDialog>
#include <QPointer>

#include "Abort.h"

class QAbstractButton;

// A control's tag, as forms use it: 1 marks a button disabled by an operation, 1000 a control
// that is not saved with the settings.
int ControlTag(const QWidget* control);
void SetControlTag(QWidget* control, int tag);

// Acts only on push buttons: disabling gives an enabled button tag 1 and disables it; enabling
// enables only a button whose tag is 1 (and clears it), so a button disabled for another reason
// stays disabled.
void EnableWinControl(QWidget* control, bool value);
// Children first, then the control itself; remembers the focused button when disabling and
// gives it the focus back when enabling.
void EnableControlsFocused(QWidget* control, bool value, QPointer<QAbstractButton>& focused);

// The form base: a form that can run modally or sit inside another window.
class TBaseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr);
    virtual void EnableButtons(bool value);

protected:
    QPointer<QAbstractButton> FFocusedButton;
};
