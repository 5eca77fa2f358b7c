/*
 * Reports font metrics, prints a character chart and loads, hashes or resets the downloadable
 * font. Each action sets properties on the driver, runs a command and then reads the results back
 * from the same object, so the order of these calls matters. Metric reports are gathered in FLines
 * and put into the memo in one step, while loading and hashing write to the memo directly.
 */
#include "fmuFont.h"

#include "LangTranslate.h"
#include "LangUtils.h"
#include "PageWidgets.h"
#include "PrintPageKit.h"
#include "ReportText.h"
#include "TextFormat.h"
#include "UiServices.h"
#include "UploadBlocks.h"
#include "VersionInfo.h"
#include "untDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

// A program in /app/bin gives /app/Fonts/font_9.spf. cleanPath resolves the ".." in the text alone
// and does not test whether the file exists.
QString SmallFontFileName()
{
    const QString folder = QFileInfo(QString::fromStdString(GetModuleFileName())).absolutePath();
    return QDir::cleanPath(folder + "/../Fonts/font_9.spf");
}

TfmFont::TfmFont(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFont");
    setWindowTitle("Шрифты");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(left);
    // The layout installs itself on form; AddRow is given only the widget, so this has to come
    // first.
    new QFormLayout(form);
    seFontType = AddRow(form, "Номер шрифта:", "seFontType", CreateSpin(form, 0, 255, 1));
    seFontType->setToolTip("FontType");
    column->addWidget(form);
    auto* note = new QLabel("* Пользовательский шрифт имеет номер 9", left);
    note->setWordWrap(true);
    column->addWidget(note);
    Memo = CreateReportMemo(left);
    column->addWidget(Memo, 1);
    layout->addWidget(left, 1);

    auto* buttons = new QWidget(this);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    btnGetFontMetrics = AddDriverButton(buttons, "btnGetFontMetrics", "Параметры шрифта", "GetFontMetrics",
                                        [this] { btnGetFontMetricsClick(); });
    btnGetAllFontMetrics = AddDriverButton(buttons, "btnGetAllFontMetrics", "Параметры шрифтов", "GetFontMetrics",
                                           [this] { btnGetAllFontMetricsClick(); });
    btnPrintChart = AddDriverButton(buttons, "btnPrintChart", "Пробная печать", "PrintStringWithFont",
                                    [this] { btnPrintChartClick(); });
    btnLoadFont = AddDriverButton(buttons, "btnLoadFont", "Загрузить шрифт...*", "LoadFont", [this] {
        const QString name = Ui().getOpenFileName(this, QString(), "*.spf (*.spf);;*.* (*)");
        // A cancelled dialog gives an empty name, and the font is left alone.
        if (!name.isEmpty())
            LoadFont(name);
    });
    btnLoadSmallFont = AddDriverButton(buttons, "btnLoadSmallFont", "Загрузить мелкий шрифт", "LoadFont",
                                       [this] { LoadFont(SmallFontFileName()); });
    btnReadFontHash = AddDriverButton(buttons, "btnReadFontHash", "Прочитать хэш шрифта", "ReadFontHash", [this] {
        Check(Driver().ReadFontHash());
        Memo->setPlainText(QString::fromStdString(Driver().FontHashHex()));
    });
    btnResetFont = AddDriverButton(buttons, "btnResetFont", "Сбросить шрифт", "ResetFont",
                                   [this] { Check(Driver().ResetFont()); });
    buttonColumn->addStretch(1);
    layout->addWidget(buttons);
    TranslatePage();
}

// Appends one caption and value to FLines, laid out by a TReportLines of its own; the memo is not
// touched until the caller joins the lines.
void TfmFont::AddValue(const char* caption, const std::string& value)
{
    TReportLines lines(24, 24);
    lines.AddLineWidth(TranslateCaption(caption), value, 24);
    FLines << QString::fromStdString(lines.Text());
}

// Formats what the last GetFontMetrics left in the driver, so the caller must have run it
// successfully for the wanted font. With charsAtOne set it stops after the three sizes, as the
// caller adds the font count and characters per line itself.
void TfmFont::AddMetrics(bool charsAtOne)
{
    TDriver& driver = Driver();
    AddValue(N_("Ширина печати в точках"), std::to_string(driver.PrintWidth()));
    AddValue(N_("Ширина символа в точках"), std::to_string(driver.CharWidth()));
    AddValue(N_("Высота символа в точках"), std::to_string(driver.CharHeight()));
    if (charsAtOne)
        return;
    AddValue(N_("Количество шрифтов"), std::to_string(driver.FontCount()));
    // Guards the division against a zero width. The quotient is whole characters: 384 dots at 10
    // dots each give 38.
    if (driver.CharWidth() > 0)
        AddValue(N_("Символов в строке"), std::to_string(driver.PrintWidth() / driver.CharWidth()));
}

void TfmFont::btnGetFontMetricsClick()
{
    Memo->clear();
    FLines.clear();
    TDriver& driver = Driver();
    driver.setFontType(seFontType->value());
    // The memo was cleared above, so a failed request leaves it empty instead of showing another
    // font's figures.
    if (driver.GetFontMetrics() != 0)
        return;
    FLines << QString();
    AddMetrics(false);
    Memo->setPlainText(FLines.join('\n'));
}

void TfmFont::btnGetAllFontMetricsClick()
{
    Memo->clear();
    FLines.clear();
    TDriver& driver = Driver();
    // Font 1 is queried first only to learn how many fonts there are; the loop then queries it
    // again for its own block.
    driver.setFontType(1);
    if (driver.GetFontMetrics() == 0) {
        FLines << QString();
        AddValue(N_("Количество шрифтов"), std::to_string(driver.FontCount()));
        // Kept in a local because each GetFontMetrics call in the loop works on the same driver
        // object.
        const int count = driver.FontCount();
        for (int i = 1; i <= count; ++i) {
            driver.setFontType(i);
            // The first font that fails ends the list; the blocks gathered so far are still shown
            // below.
            if (driver.GetFontMetrics() != 0)
                break;
            FLines << " " + QString(33, '-');
            AddValue(N_("Номер шрифта"), std::to_string(i));
            AddMetrics(true);
            if (driver.CharWidth() >= 1)
                AddValue(N_("Символов в строке"), std::to_string(driver.PrintWidth() / driver.CharWidth()));
        }
    }
    Memo->setPlainText(FLines.join('\n'));
    // Brings a long list back to its beginning.
    Memo->moveCursor(QTextCursor::Start);
}

// Prints a heading and 16 chart lines in the chosen font, then feeds the paper. The font type is
// set once and stays in the driver for all the lines; only the text changes between calls.
void TfmFont::btnPrintChartClick()
{
    TDriver& driver = Driver();
    driver.setFontType(seFontType->value());
    driver.setStringForPrinting(Format("%s %s", {GetRes("Шрифт"), std::to_string(driver.FontType())}));
    Check(driver.PrintStringWithFont());
    for (int i = 0; i < 16; ++i) {
        driver.setStringForPrinting(CharChartLine(i)); // character 0 included
        Check(driver.PrintStringWithFont());
    }
    // The feed length has to be in the driver before FeedDocument is called.
    driver.setStringQuantity(15);
    Check(driver.FeedDocument());
}

void TfmFont::LoadFont(const QString& fileName)
{
    Memo->setPlainText(GetResText("Загрузка шрифта..."));
    try {
        TDriver& driver = Driver();
        driver.setFileName(fileName.toStdString());
        Check(driver.LoadFont());
        Memo->setPlainText(GetResText("Шрифт загружен"));
    } catch (...) {
        // Replaces the progress text, then rethrows so that the caller still learns of the error.
        Memo->setPlainText(GetResText("Ошибка загрузки шрифта"));
        throw;
    }
}
