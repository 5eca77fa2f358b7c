/*
 * Shows a memo that can be filled from a file or from generated character tables, and prints it
 * line by line in a chosen font. The fill buttons go through SetLines, whose change of text
 * triggers MemoChange, which enforces the length limit and refreshes the line count. Printing
 * starts in btnPrintClick, which runs PrintLines through RunOperation and switches the stop button
 * off afterwards. The loop pumps events after each line so that the stop button can set FStopFlag.
 */
#include "fmuTestEncoding.h"

#include "CodePage.h"
#include "EncodingTables.h"
#include "LangTranslate.h"
#include "LineAssembler.h"
#include "PageLoops.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"
#include "untUtil.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char kTextFilter[] = N_("Текстовые файлы (*.txt);;Все файлы (*)");

} // namespace

TfmTestEncoding::TfmTestEncoding(QWidget* owner) : TPage(owner)
{
    setObjectName("fmTestEncoding");
    setWindowTitle("Кодировки");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* caption = new QHBoxLayout;
    caption->addWidget(new QLabel("Текст:", this));
    caption->addStretch(1);
    lblStrCount = new QLabel("0", this);
    lblStrCount->setObjectName("lblStrCount");
    caption->addWidget(lblStrCount);
    left->addLayout(caption);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // lblStrCount is created before this connection because the handler writes to it on every
    // change.
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { MemoChange(); });
    left->addWidget(Memo, 1);
    layout->addLayout(left, 1);
    layout->addWidget(CreateButtons());
    TranslatePage();
}

QWidget* TfmTestEncoding::CreateButtons()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlButtons");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QWidget(panel);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    seFontType = new QSpinBox(fields);
    seFontType->setRange(1, 10);
    seFontType->setValue(1);
    AddRow(fields, "Шрифт:", "seFontType", seFontType);
    column->addWidget(fields);
    btnPrint = AddLocalButton(panel, "btnPrint", "Печать", "PrintString", [this] { btnPrintClick(); });
    btnStop = AddLocalButton(panel, "btnStop", "Прервать", "", [this] { FStopFlag = true; });
    btnStop->setEnabled(false);
    AddLocalButton(panel, "btnLoad", "Загрузить", "", [this] { btnLoadClick(); });
    AddLocalButton(panel, "btnSave", "Сохранить", "", [this] { btnSaveClick(); });
    AddLocalButton(panel, "btnCodePage", "Кодовая страница", "", [this] { SetLines(CodePageLines()); });
    AddLocalButton(panel, "btnArmenian", "Армянский текст", "", [this] { SetLines(ArmenianLines()); });
    AddLocalButton(panel, "btnDeviceCodePage", "Кодовая страница ФР", "", [this] { SetLines(DeviceCodePageLines()); });
    AddLocalButton(panel, "btnFont", "Шрифт (Font)", "", [this] { btnFontClick(); });
    column->addStretch(1);
    return panel;
}

// Shows the count for the text already there, without waiting for the first edit.
void TfmTestEncoding::Initialize() { MemoChange(); }

void TfmTestEncoding::MemoChange()
{
    QString text = Memo->toPlainText();
    if (text.size() > kMaxSavedTextLength) { // the memo holds at most 4096 characters
        // setPlainText would emit textChanged again and enter this method a second time. With
        // signals blocked, the cut is made once and the count below is taken from the shortened
        // text.
        const QSignalBlocker blocker(Memo);
        text.truncate(kMaxSavedTextLength);
        Memo->setPlainText(text);
        // Replacing the text sends the cursor to the start; moving it to the end suits typing or
        // pasting that ran past the limit.
        Memo->moveCursor(QTextCursor::End);
    }
    lblStrCount->setText(QString::number(CountTextLines(text.toStdString())));
}

// Expects UTF-8 strings and replaces the whole memo. Long tables are cut by the same limit as
// typed text, because the change signal is not blocked here.
void TfmTestEncoding::SetLines(const std::vector<std::string>& lines)
{
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    Memo->setPlainText(texts.join('\n'));
}

void TfmTestEncoding::btnPrintClick()
{
    RunOperation([this] { PrintLines(); });
    // Runs once RunOperation has returned, also when the loop ended early, and pairs with the
    // enabling at the top of PrintLines.
    btnStop->setEnabled(false);
}

void TfmTestEncoding::PrintLines()
{
    btnStop->setEnabled(true);
    FStopFlag = false;
    const QStringList lines = Memo->toPlainText().split('\n');
    TDriver& driver = Driver();
    driver.setFontType(seFontType->value());
    // All these properties are set before the loop, so each line goes to the same targets whatever
    // another page last chose.
    driver.setUseReceiptRibbon(true);
    driver.setUseJournalRibbon(true);
    driver.setUseSlipDocument(true);
    driver.setUseSlipCheck(false);
    const int count = static_cast<int>(CountTextLines(Memo->toPlainText().toStdString()));
    // The count must not exceed the number of pieces, as lines is indexed by it. split gives one
    // piece more than there are line breaks: a text of "a", a break, "b" and a final break gives
    // three, the last one empty.
    for (int i = 0; i < count && !FStopFlag; ++i) {
        driver.setStringForPrinting(lines[i].toStdString());
        Check(driver.PrintStringWithFont());
        PumpEvents();
    }
}

void TfmTestEncoding::btnLoadClick()
{
    const QString name = Ui().getOpenFileName(this, QString(), GetResText(kTextFilter));
    if (name.isEmpty())
        return;
    SetLines(LoadLinesFromFile(name.toStdString()));
}

void TfmTestEncoding::btnSaveClick()
{
    const QString name = Ui().getSaveFileName(this, QString(), GetResText(kTextFilter));
    if (name.isEmpty())
        return;
    std::vector<std::string> lines;
    const QString text = Memo->toPlainText();
    // Splitting an empty string gives one empty piece, which would be saved as a blank line. The
    // test passes an empty list instead.
    if (!text.isEmpty())
        for (const QString& line : text.split('\n'))
            lines.push_back(line.toStdString());
    SaveLinesToFile1251(name.toStdString(), lines);
}

void TfmTestEncoding::btnFontClick()
{
    // The dialog works on a copy, so the memo's font changes only when chooseFont returns true.
    // This affects the display alone; the printed font comes from seFontType.
    QFont font = Memo->font();
    if (Ui().chooseFont(this, font))
        Memo->setFont(font);
}
