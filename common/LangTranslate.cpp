/*
 * Replaces the visible texts of a widget tree with their translations from GetRes.
 * TranslateComponent walks the tree from the root down, and translateObject chooses by widget
 * class which texts to change. A text is its own lookup key and is overwritten by its translation,
 * so the source text is no longer in the widget afterwards.
 */
#include "LangTranslate.h"

#include "LangUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

QString GetResText(const char* text) { return QString::fromStdString(GetRes(text)); }

// The temporary UTF-8 buffer lives until the end of the full expression, so the pointer stays
// valid during the lookup.
QString GetResText(const QString& text) { return text.isEmpty() ? text : GetResText(text.toUtf8().constData()); }

namespace {

void translateHeader(QTreeWidgetItem* header)
{
    // A null header ends the loop at once.
    for (int i = 0; header && i < header->columnCount(); ++i)
        header->setText(i, GetResText(header->text(i)));
}

void translateHeaders(QTableWidget* table)
{
    // A section that was never given an item returns null and is skipped, here and for the rows
    // below.
    for (int i = 0; i < table->columnCount(); ++i)
        if (QTableWidgetItem* item = table->horizontalHeaderItem(i))
            item->setText(GetResText(item->text()));
    for (int i = 0; i < table->rowCount(); ++i)
        if (QTableWidgetItem* item = table->verticalHeaderItem(i))
            item->setText(GetResText(item->text()));
}

void translateObject(QObject* object)
{
    // QAction is not a QWidget, so it has to be handled before the cast below, which would drop
    // it.
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(GetResText(action->text()));
        action->setToolTip(GetResText(action->toolTip()));
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    if (!widget->windowTitle().isEmpty())
        widget->setWindowTitle(GetResText(widget->windowTitle()));
    if (!widget->toolTip().isEmpty())
        widget->setToolTip(GetResText(widget->toolTip()));
    // None of the classes tested here derives from another, so the order of the tests does not
    // matter. Subclasses match their base: a QPushButton or QCheckBox is handled as a
    // QAbstractButton.
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(GetResText(label->text()));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(GetResText(button->text()));
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(GetResText(group->title()));
    else if (auto* menu = qobject_cast<QMenu*>(widget))
        menu->setTitle(GetResText(menu->title()));
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, GetResText(tabs->tabText(i)));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Changing the text in place keeps each entry's index and user data, as well as the
        // current selection.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, GetResText(combo->itemText(i)));
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(GetResText(list->item(i)->text()));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        // Only the header is translated; the rows of trees and tables stay as they are.
        translateHeader(tree->headerItem());
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        translateHeaders(table);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The text typed into the edit is data and is left alone; only the hint shown while it is
        // empty changes.
        edit->setPlaceholderText(GetResText(edit->placeholderText()));
    }
}

} // namespace

void TranslateComponent(QObject* root)
{
    if (!root)
        return;
    translateObject(root);
    // Goes through all QObject children and not only widgets, which is how actions owned by a form
    // or menu are reached.
    for (QObject* child : root->children())
        TranslateComponent(child);
}
