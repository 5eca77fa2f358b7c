/*
 * Prints text in two ways: a single string from an edit field, through four driver commands, and a
 * memo sent line by line in a chosen font. The string buttons go through SetString, which loads
 * the flags and the text into the driver before the command. The memo has its own loop, which
 * applies the same flags and font once and then sends each line, pumping events so that FStopFlag
 * can end it. Loading, saving, counting and printing treat the memo as a list of lines, and any
 * change of its text refreshes the line count. Two more buttons open and close a non-fiscal
 * document.
 */
#include "fmuPrintText.h"

#include "CodePage.h"
#include "LangTranslate.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Stored as UTF-8 bytes and converted with fromUtf8 when the memo is filled. The adjacent literals
// join into one string, so the line breaks are just the written \n marks.
const char* const kSampleText = RU_("«Мой дядя самых честных правил,\n"
                                    "Когда не в шутку занемог,\n"
                                    "Он уважать себя заставил\n"
                                    "И лучше выдумать не мог.\n"
                                    "Его пример другим наука;\n"
                                    "Но, боже мой, какая скука\n"
                                    "С больным сидеть и день и ночь,\n"
                                    "Не отходя ни шагу прочь!\n"
                                    "Какое низкое коварство\n"
                                    "Полуживого забавлять,\n"
                                    "Ему подушки поправлять,\n"
                                    "Печально подносить лекарство,\n"
                                    "Вздыхать и думать про себя:\n"
                                    "Когда же черт возьмет тебя!»");
// N_ wraps the text here, where it is a plain constant; the lookup happens in GetResText each time
// a file dialog is opened.
const char* const kTextFilter = N_("Текстовые файлы (*.txt);;Все файлы (*)");
} // namespace

TfmPrintText::TfmPrintText(QWidget* owner) : TPage(owner)
{
    setObjectName("fmPrintText");
    setWindowTitle("Текст");
    QVBoxLayout* body = CreatePageBody(this);
    CreateStringGroup(body);
    CreateTextGroup(body);
    CreateDocumentGroup(body);
    KeepStopsOff(this, {btnStop});
    TranslatePage();
}

TfmPrintText::~TfmPrintText() { FStopFlag = true; }

void TfmPrintText::CreateStringGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbStrings", N_("Печать строк"));
    QWidget* form = AddFormPanel(group);
    edtStringForPrinting = AddRow(form, "Строка:", "edtStringForPrinting", CreateEdit(form, "Строка для печати", 4096));
    edtStringForPrinting->setToolTip("StringForPrinting");
    seFontType = AddRow(form, "Шрифт:", "seFontType", CreateSpin(form, 1, 9, 1));
    seFontType->setToolTip("FontType");
    // Flags owns the flag controls, and this adds its widget to the group. The string buttons and
    // the memo print both read them, so a change here affects the two groups alike.
    group->layout()->addWidget(Flags.Create(group, true, true));
    QWidget* buttons = AddButtonPanel(group);
    // The argument of SetString differs by command: PrintString and PrintStringWithWrap pass true,
    // PrintWideString and PrintStringWithFont pass false.
    btnPrintString = AddDriverButton(buttons, "btnPrintString", "Печать строки", "PrintString", [this] {
        SetString(true);
        Driver().PrintString();
    });
    btnPrintWideString = AddDriverButton(buttons, "btnPrintWideString", "Жирная строка", "PrintWideString", [this] {
        SetString(false);
        Driver().PrintWideString();
    });
    btnPrintStringWithFont =
        AddDriverButton(buttons, "btnPrintStringWithFont", "Строка шрифтом", "PrintStringWithFont", [this] {
            SetString(false);
            // Of the four string commands, only this one sends the font number; the others leave
            // the driver's font property as it was.
            Driver().setFontType(seFontType->value());
            Driver().PrintStringWithFont();
        });
    btnPrintStringWithWrap =
        AddDriverButton(buttons, "btnPrintStringWithWrap", "Печать строки c переносом", "PrintStringWithWrap", [this] {
            SetString(true);
            Driver().PrintStringWithWrap();
        });
    LayButtons(buttons, {btnPrintString, btnPrintWideString, btnPrintStringWithFont, btnPrintStringWithWrap});
}

void TfmPrintText::CreateTextGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbText", N_("Печать текста"));
    group->layout()->addWidget(new QLabel("Текст:", group));
    Memo = new QPlainTextEdit(group);
    Memo->setObjectName("Memo");
    Memo->setPlainText(QString::fromUtf8(kSampleText));
    Memo->setMinimumHeight(120);
    LimitText(Memo, 4096);
    group->layout()->addWidget(Memo);
    QWidget* form = AddFormPanel(group);
    // The label must exist before the signal is connected, since UpdateLineCount writes to it.
    lblLineCount = AddRow(form, "Количество строк:", "lblLineCount", new QLabel(form));
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { UpdateLineCount(); });
    // The sample text was set before the connection was made, so no signal counted it; this call
    // fills the label for the first time.
    UpdateLineCount();
    QWidget* buttons = AddButtonPanel(group);
    btnPrintText =
        AddDriverButton(buttons, "btnPrintText", "Печать", "PrintStringWithFont", [this] { btnPrintTextClick(); });
    btnOpenFile = AddLocalButton(buttons, "btnOpenFile", N_("Открыть файл"), "", [this] { btnOpenFileClick(); });
    btnSaveToFile =
        AddLocalButton(buttons, "btnSaveToFile", N_("Сохранить в файл"), "", [this] { btnSaveToFileClick(); });
    btnStop = AddLocalButton(buttons, "btnStop", N_("Прервать"), "", [this] { FStopFlag = true; });
    btnStop->setEnabled(false);
    LayButtons(buttons, {btnPrintText, btnOpenFile, btnSaveToFile, btnStop});
}

void TfmPrintText::CreateDocumentGroup(QVBoxLayout* body)
{
    QGroupBox* group = AddGroup(body, "gbNonfiscal", N_("Нефискальный документ"));
    QWidget* buttons = AddButtonPanel(group);
    btnOpenNonfiscalDocument = AddDriverButton(buttons, "btnOpenNonfiscalDocument", "Открыть нефискальный документ",
                                               "OpenNonfiscalDocument", [] { Driver().OpenNonfiscalDocument(); });
    btnCloseNonFiscalDocument = AddDriverButton(buttons, "btnCloseNonFiscalDocument", "Закрыть нефискальный документ",
                                                "CloseNonFiscalDocument", [] { Driver().CloseNonFiscalDocument(); });
    LayButtons(buttons, {btnOpenNonfiscalDocument, btnCloseNonFiscalDocument});
}

void TfmPrintText::Initialize() { UpdateLineCount(); }

// Recounts on each showing of the page, after the base class has handled the event.
void TfmPrintText::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    UpdateLineCount();
}

// Uses the same split as the print loop, so the number shown is the number of lines a complete
// print would send.
void TfmPrintText::UpdateLineCount()
{
    lblLineCount->setText(QString::number(SplitTextLines(Memo->toPlainText().toStdString()).size()));
}

// Only prepares the driver; the caller must issue the print command afterwards. Both the flags and
// the text are rewritten on each click, because other pages change the same driver object.
void TfmPrintText::SetString(bool withSlipCheck)
{
    TDriver& driver = Driver();
    Flags.Apply(driver, withSlipCheck);
    driver.setStringForPrinting(EditText(edtStringForPrinting));
}

void TfmPrintText::btnPrintTextClick()
{
    // A stop from an earlier run leaves the flag set, and without this reset the loop would end
    // before its first line.
    FStopFlag = false;
    btnStop->setEnabled(true);
    TDriver& driver = Driver();
    // Flags and font are set once for the whole text; inside the loop only the string changes.
    Flags.Apply(driver, false);
    driver.setFontType(seFontType->value());
    // The memo is split once, before the first line is printed, so edits made while events are
    // pumped don't change what this run prints.
    for (const std::string& line : SplitTextLines(Memo->toPlainText().toStdString())) {
        // Tested before each line: a stop click lets the current line finish and holds back the
        // next one.
        if (FStopFlag)
            break;
        driver.setStringForPrinting(line);
        // The result passes through Check before events are pumped and the next line is set.
        Check(driver.PrintStringWithFont());
        PumpEvents();
    }
}

void TfmPrintText::btnOpenFileClick()
{
    const QString name = Ui().getOpenFileName(this, QString(), GetResText(kTextFilter));
    // With no name chosen the memo keeps its text.
    if (name.isEmpty())
        return;
    QStringList lines;
    for (const std::string& line : LoadLinesFromFile(name.toStdString()))
        lines << QString::fromStdString(line);
    // Replaces the whole text, which fires textChanged and so updates the line count without a
    // call here.
    Memo->setPlainText(lines.join('\n'));
}

void TfmPrintText::btnSaveToFileClick()
{
    const QString name = Ui().getSaveFileName(this, QString(), GetResText(kTextFilter));
    if (name.isEmpty())
        return;
    // The memo's text is split into UTF-8 lines first; the name of the save routine shows the
    // target code page, so characters outside that page can't be kept as they are.
    SaveLinesToFile1251(name.toStdString(), SplitTextLines(Memo->toPlainText().toStdString()));
}
