/*
 * Supplies the building blocks of the printing and table pages. A page is built from the outside
 * in: CreatePageBody gives the scrolled layout, AddGroup puts boxes in it, panels go into a box,
 * and LayButtons arranges the finished buttons. Widgets get Qt parents, which own and delete them.
 * TPrintFlags carries check box states to the driver, and RunStoppable and KeepStopsOff keep stop
 * buttons disabled outside a run.
 */
#include "PrintPageKit.h"

#include "PageWidgets.h"
#include "TextMarker.h"
#include "UiServices.h"
#include "untDriver.h"
#include "untPages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QPlainTextEdit>

#include <algorithm>
#include <climits>

QSpinBox* CreateSpin(QWidget* parent, int minimum, int maximum, int value)
{
    auto* spin = new QSpinBox(parent);
    // The range comes first because setValue clamps to the current one, 0 to 99 by default: a
    // value of 255 set before the range would end up as 99.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

QSpinBox* CreateFreeSpin(QWidget* parent, int value) { return CreateSpin(parent, INT_MIN, INT_MAX, value); }

QVBoxLayout* CreatePageBody(TPage* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    QWidget* panel = nullptr;
    // CreateParamsScroll returns the scroll area and sets panel to its content widget. The body
    // layout belongs to that panel, so what is added to it scrolls.
    QScrollArea* scroll = CreateParamsScroll(page, panel);
    layout->addWidget(scroll);
    auto* body = new QVBoxLayout(panel);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    return body;
}

QGroupBox* AddGroup(QVBoxLayout* body, const QString& name, const QString& title)
{
    // The group's parent is the widget the body layout is installed on, so body must already
    // belong to a widget, as the one from CreatePageBody does.
    auto* group = new QGroupBox(title, body->parentWidget());
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(3);
    body->addWidget(group);
    return group;
}

QWidget* AddFormPanel(QGroupBox* group)
{
    auto* panel = new QWidget(group);
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(2);
    // Relies on the layout AddGroup gave the box; a bare QGroupBox has none and layout() would
    // return null.
    group->layout()->addWidget(panel);
    return panel;
}

QCheckBox* AddGroupCheck(QGroupBox* group, const QString& caption, const QString& name, bool checked)
{
    auto* check = new QCheckBox(caption, group);
    check->setObjectName(name);
    check->setChecked(checked);
    group->layout()->addWidget(check);
    return check;
}

QWidget* AddButtonPanel(QGroupBox* group)
{
    auto* panel = new QWidget(group);
    group->layout()->addWidget(panel);
    return panel;
}

// Fills the grid row by row: with 3 columns, button 5 (counted from 0) lands in row 1, column 2.
// The column count must be above zero, as it is a divisor. A widget holds one layout, so call this
// once for a panel that has none.
void LayButtons(QWidget* panel, const std::vector<QPushButton*>& buttons, int columns)
{
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    for (size_t i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
}

QWidget* TPrintFlags::Create(QWidget* parent, bool carryStrings, bool slipCheck)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName("pnlPrintFlags");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    int index = 0;
    // Takes the member pointer by reference, so creating the box also fills the member. The index
    // moves only when a box is added, so an omitted one leaves no gap: "Отложенная печать" is at
    // row 1, column 1 without carry strings and at row 2, column 0 with them.
    auto add = [&](QCheckBox*& box, const QString& caption, const QString& name, bool checked) {
        box = new QCheckBox(caption, panel);
        box->setObjectName(name);
        box->setChecked(checked);
        grid->addWidget(box, index / 2, index % 2);
        ++index;
    };
    add(chkUseReceiptRibbon, N_("Чековая лента"), "chkUseReceiptRibbon", true);
    add(chkUseJournalRibbon, N_("Контрольная лента"), "chkUseJournalRibbon", true);
    add(chkUseSlipDocument, N_("ПД"), "chkUseSlipDocument", true);
    if (carryStrings)
        add(chkCarryStrings, N_("Переносить строки"), "chkCarryStrings", false);
    add(chkDelayedPrint, N_("Отложенная печать"), "chkDelayedPrint", false);
    if (slipCheck)
        add(chkUseSlipCheck, N_("Слип-чек"), "chkUseSlipCheck", false);
    return panel;
}

// Create must have run first: four boxes are used without a test, and only the two optional ones
// may be null. A flag that is skipped keeps the value the driver already had.
void TPrintFlags::Apply(TDriver& driver, bool withSlipCheck) const
{
    driver.setUseReceiptRibbon(chkUseReceiptRibbon->isChecked());
    driver.setUseJournalRibbon(chkUseJournalRibbon->isChecked());
    driver.setUseSlipDocument(chkUseSlipDocument->isChecked());
    if (chkCarryStrings)
        driver.setCarryStrings(chkCarryStrings->isChecked());
    driver.setDelayedPrint(chkDelayedPrint->isChecked());
    if (withSlipCheck && chkUseSlipCheck)
        driver.setUseSlipCheck(chkUseSlipCheck->isChecked());
}

void RunStoppable(TPage* page, std::initializer_list<QPushButton*> stopButtons, const std::function<void()>& body)
{
    const std::vector<QPushButton*> stops(stopButtons);
    page->RunOperation([&] {
        // Enabled inside the operation, because its start turns the page's buttons off, and
        // disabled again only after it, because its end turns them all on.
        for (QPushButton* stop : stops)
            stop->setEnabled(true);
        body();
    });
    for (QPushButton* stop : stops)
        stop->setEnabled(false);
}

void KeepStopsOff(TPage* page, std::initializer_list<QPushButton*> stopButtons)
{
    // The connections outlive this call, while the array behind an initializer_list does not, so
    // the list is copied and each lambda keeps its own copy.
    const std::vector<QPushButton*> stops(stopButtons);
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (std::find(stops.begin(), stops.end(), button) != stops.end())
            continue;
        // Connected after the button's operation, so it runs once that has ended.
        QObject::connect(button, &QPushButton::clicked, page, [stops] {
            for (QPushButton* stop : stops)
                stop->setEnabled(false);
        });
    }
}

void LimitText(QPlainTextEdit* memo, int maxLength)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
        const QString text = memo->toPlainText();
        // setPlainText raises textChanged again, and the nested call ends it: 5000 characters with
        // a limit of 4096 are cut to 4096, which no longer exceeds it. maxLength must not be
        // negative, since left() would then return the whole text and the recursion wouldn't end.
        // The cut also resets the cursor and the undo history.
        if (text.size() > maxLength)
            memo->setPlainText(text.left(maxLength));
    });
}
