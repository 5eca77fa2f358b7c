/*
 * Disables a form's push buttons for the length of an operation and later enables only those it
 * disabled itself. The mark is the dynamic property "tag" on the button, and the focused button is
 * kept in a QPointer, which becomes null if the button is deleted meanwhile.
 */
#include "BaseForm.h"

#include <QPushButton>
#include <QVariant>

int ControlTag(const QWidget* control) { return control->property("tag").toInt(); }

void SetControlTag(QWidget* control, int tag) { control->setProperty("tag", tag); }

void EnableWinControl(QWidget* control, bool value)
{
    auto* button = qobject_cast<QPushButton*>(control);
    if (!button)
        return;
    if (!value) {
        // An already disabled button gets no mark, so the later enabling passes it by.
        if (button->isEnabled()) {
            SetControlTag(button, 1);
            button->setEnabled(false);
        }
    } else if (ControlTag(button) == 1) {
        SetControlTag(button, 0);
        button->setEnabled(true);
    }
}

void EnableControlsFocused(QWidget* control, bool value, QPointer<QAbstractButton>& focused)
{
    for (QObject* child : control->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            EnableControlsFocused(widget, value, focused);
    auto* button = qobject_cast<QPushButton*>(control);
    if (!button)
        return;
    // Must be read before the button is disabled, because Qt takes the focus away from a disabled
    // widget.
    if (!value && button->hasFocus())
        focused = button;
    EnableWinControl(button, value);
    if (value && focused == button && button->isEnabled() && button->isVisible())
        button->setFocus();
}

TBaseForm::TBaseForm(QWidget* parent) : QDialog(parent) {}

void TBaseForm::EnableButtons(bool value) { EnableControlsFocused(this, value, FFocusedButton); }
