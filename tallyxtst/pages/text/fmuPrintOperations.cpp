/*
 * Builds a page of paper and journal commands in three groups, each made by its own method and
 * stacked in the order of the calls. Each button's lambda copies the controls of its group into
 * driver properties and then issues one command, so the setters must come before the command.
 * Results are not examined here, and nothing is kept between clicks except the state of the
 * controls themselves.
 */
#include "fmuPrintOperations.h"
#include "LangTranslate.h"

#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

TfmPrintOperations::TfmPrintOperations(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintOperations");
    setWindowTitle("Операции");
    QVBoxLayout* body = CreatePageBody(this);
    CreateFeedGroup(body);
    CreateTestGroup(body);
    CreateOperationsGroup(body);
    body->addStretch(1);
    TranslatePage();
}

void TfmPrintOperations::CreateFeedGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbFeed", N_("Продвижение"));
    QWidget* form = AddFormPanel(group);
    seStringQuantity = AddRow(form, "Количество строк:", "seStringQuantity", CreateSpin(form, 0, INT_MAX, 15));
    seStringQuantity->setToolTip("StringQuantity");
    // The three check boxes are independent, so any combination can be sent. The first two start
    // ticked and the slip starts cleared.
    chkReceiptRibbon = AddGroupCheck(group, "Чековая лента", "chkReceiptRibbon", true);
    chkJournalRibbon = AddGroupCheck(group, "Контрольная лента", "chkJournalRibbon", true);
    chkSlipDocument = AddGroupCheck(group, "Подкладной документ", "chkSlipDocument", false);
    QWidget* buttons = AddButtonPanel(group);
    // All three targets and the line count are written on every click, cleared boxes included;
    // otherwise a target chosen by another page through the shared driver would stay in force for
    // this feed.
    btnFeedDocument = AddDriverButton(buttons, "btnFeedDocument", "Продвинуть документ", "FeedDocument", [this] {
        TDriver& driver = Driver();
        driver.setUseReceiptRibbon(chkReceiptRibbon->isChecked());
        driver.setUseJournalRibbon(chkJournalRibbon->isChecked());
        driver.setUseSlipDocument(chkSlipDocument->isChecked());
        driver.setStringQuantity(seStringQuantity->value());
        driver.FeedDocument();
    });
    btnContinuePrint = AddDriverButton(buttons, "btnContinuePrint", "Продолжить печать", "ContinuePrint",
                                       [] { Driver().ContinuePrint(); });
    LayButtons(buttons, {btnFeedDocument, btnContinuePrint});
}

void TfmPrintOperations::CreateTestGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbTest", N_("Тестовый прогон"));
    QWidget* form = AddFormPanel(group);
    // The period is in minutes, from 0 to 99, and is sent without conversion.
    sePeriod = AddRow(form, "Период прогона в минутах:", "sePeriod", CreateSpin(form, 0, 99, 1));
    sePeriod->setToolTip("RunningPeriod");
    QWidget* buttons = AddButtonPanel(group);
    // The period is set first because Test takes no argument. Interrupting is a separate command
    // on its own button, with no flag shared between the two.
    btnTest = AddDriverButton(buttons, "btnTest", "Начать", "Test", [this] {
        Driver().setRunningPeriod(sePeriod->value());
        Driver().Test();
    });
    btnInterruptTest =
        AddDriverButton(buttons, "btnInterruptTest", "Прервать", "InterruptTest", [] { Driver().InterruptTest(); });
    LayButtons(buttons, {btnTest, btnInterruptTest});
}

void TfmPrintOperations::CreateOperationsGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbOperations", N_("Операции"));
    QWidget* form = AddFormPanel(group);
    cbCutType = AddRow(form, "Тип отрезки:", "cbCutType", CreateCombo(form));
    cbCutType->addItem("полная");
    cbCutType->addItem("неполная");
    cbCutType->setCurrentIndex(0);
    cbJrnOperationType = AddRow(form, "Тип операции:", "cbJrnOperationType", CreateCombo(form));
    cbJrnOperationType->addItem("Печать");
    cbJrnOperationType->addItem("Очистка");
    cbJrnOperationType->setCurrentIndex(0);
    QWidget* buttons = AddButtonPanel(group);
    btnCutCheck = AddDriverButton(buttons, "btnCutCheck", "Отрезать чек", "CutCheck", [this] {
        // The list order carries the meaning: index 0, the full cut, sends false, and index 1, the
        // partial cut, sends true. New items or another order need a change here too.
        Driver().setCutType(cbCutType->currentIndex() == 1);
        Driver().CutCheck();
    });
    btnJournalOperation =
        AddDriverButton(buttons, "btnJournalOperation", "Операция с контрольной лентой", "JournalOperation", [this] {
            // The index itself is the code sent to the driver: 0 for printing the journal, 1 for
            // clearing it. Reordering the items would therefore swap a harmless print with an
            // erase.
            Driver().setOperationType(cbJrnOperationType->currentIndex());
            Driver().JournalOperation();
        });
    LayButtons(buttons, {btnCutCheck, btnJournalOperation});
}
