// The device tables, fonts and SD-card pages against the scripted fake.
#include "PageFixture.h"
#include "fmuFont.h"
#include "fmuSDCard.h"
#include "fmuTable.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {
// Every byte value in turn, so a converted or lost byte shows.
std::string AllBytes(size_t size)
{
    std::string data(size, '\0');
    // 7 shares no factor with 256, so each run of 256 bytes holds every value once. The values go
    // 3, 10, 17 and so on: index 36 gives 255, index 37 wraps to 6, and index 219 gives the first
    // zero byte. Zero bytes matter because text handling tends to stop at them.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + 3) % 256);
    return data;
}
// Returns the full path, ready to hand to a page. The QFile is local, so it closes and flushes on
// return, before the page opens the same path. WriteOnly truncates, so a name used twice holds
// just the newer data.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data.data(), static_cast<qint64>(data.size()));
    return path;
}
} // namespace

class TablePages : public PageFixture
{};

TEST_F(TablePages, TableButtons)
{
    TfmTable page;
    page.seTableNumber->setValue(18);
    page.seRowNumber->setValue(2);
    page.seFieldNumber->setValue(3);
    page.edtValue->setText("abc");
    // The last two numbers are negative ints that the page must show as unsigned 32-bit: -1
    // becomes 4294967295 in the memo, and -2 becomes 4294967294 in the value edit.
    auto numberField = [&] {
        set(TallyxProp::FieldName, "Поле");
        set(TallyxProp::FieldType, false);
        set(TallyxProp::FieldSize, 4);
        set(TallyxProp::MINValueOfField, 0);
        set(TallyxProp::MAXValueOfField, -1); // 4294967295
        set(TallyxProp::ValueOfFieldInteger, -2);
    };
    // One button press per entry: the properties to prepare, then the driver calls, memo text and
    // value edit expected afterwards. The entries share one page and one fake, so their order
    // counts: a result or file name set by one entry is still there for the next.
    struct Case
    {
        QPushButton* button;
        std::function<void()> prepare;
        Trace trace;
        QString memo;
        QString value;
    } cases[] = {
        {page.btnGetTableStruct,
         [&] {
             set(TallyxProp::TableName, "Кассиры");
             set(TallyxProp::RowNumber, 30);
             set(TallyxProp::FieldNumber, 1);
         },
         {"TableNumber=18", "GetTableStruct()"},
         "Название таблицы: Кассиры\nКоличество рядов: 30\nКоличество полей: 1",
         "abc"},
        {page.btnGetFieldStruct,
         numberField,
         {"TableNumber=18", "FieldNumber=3", "GetFieldStruct()"},
         "Название поля: Поле\nТип поля: число\nРазмер поля: 4\nМин. значение: 0\nМакс. значение: 4294967295",
         "abc"},
        {page.btnReadTable,
         numberField,
         {"TableNumber=18", "FieldNumber=3", "RowNumber=2", "ReadTable()"},
         "Название поля: Поле\nТип поля: число\nРазмер поля: 4\nМин. значение: 0\nМакс. значение: 4294967295",
         "4294967294"},
        {page.btnReadTable,
         [&] {
             set(TallyxProp::FieldType, true);
             set(TallyxProp::ValueOfFieldString, "Иванов");
         },
         {"TableNumber=18", "FieldNumber=3", "RowNumber=2", "ReadTable()"},
         "Название поля: Поле\nТип поля: строка\nРазмер поля: 4",
         "Иванов"},
        // A failed read leaves the memo empty and the value as typed.
        {page.btnReadTable,
         [&] { fake->setResult(TallyxMethod::ReadTable, 93); },
         {"TableNumber=18", "FieldNumber=3", "RowNumber=2", "ReadTable()"},
         "",
         "abc"},
        {page.btnExportTables,
         [&] {
             // Undoes the 93 of the entry before. The file name set here also serves the import
             // entry, which has no prepare step of its own.
             fake->setResult(TallyxMethod::ReadTable, 0);
             page.edtFileName->setText("/tmp/t.csv");
         },
         {"FileName=/tmp/t.csv", "ExportTables()"},
         "прежний",
         "abc"},
        {page.btnImportTables, nullptr, {"FileName=/tmp/t.csv", "ImportTables()"}, "прежний", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Known old text tells an untouched memo from a cleared one: export and import must leave
        // it, while the failed read must empty it.
        page.Memo->setPlainText("прежний");
        page.edtValue->setText("abc");
        // An entry with nullptr gives an empty std::function, and calling that would throw.
        if (c.prepare)
            c.prepare();
        // Empties the trace, so that the comparison below sees just what the click caused.
        take();
        c.button->click();
        EXPECT_EQ(take(), c.trace);
        EXPECT_EQ(memoText(page.Memo), c.memo);
        EXPECT_EQ(page.edtValue->text(), c.value);
    }
}

TEST_F(TablePages, WriteShowsItsOwnAnswerThenReadsTheCellBack)
{
    TfmTable page;
    page.edtValue->setText("0012");
    set(TallyxProp::FieldName, "Номер");
    set(TallyxProp::FieldType, false);
    set(TallyxProp::FieldSize, 2);
    set(TallyxProp::MINValueOfField, 1);
    set(TallyxProp::MAXValueOfField, 65535);
    // What the result panel takes when the operation ends: the last call and its result.
    std::vector<std::pair<std::string, int>> panel;
    // Records a pair at the moment an operation stops. The read-back must come after that moment:
    // if it came earlier, the pair would hold ReadTable() and its result instead of those of the
    // write.
    PageNotifier().OnChange = [&](QObject*, TChangeType type) {
        if (type == ctStop)
            panel.emplace_back(fake->trace().empty() ? "" : fake->trace().back(),
                               fake->value(TallyxProp::ResultCode).toInt());
    };
    // The typed 0012 goes to the driver as text with its zeros. A good read-back then replaces it
    // with the number 12, and result 93 leaves it alone.
    struct Case
    {
        int readResult;
        QString value;
    } cases[] = {{0, "12"}, {93, "0012"}}; // a failing read-back leaves the edit as typed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readResult);
        // The first case turns the edit into 12, so the typed text has to be put back before each
        // click.
        page.edtValue->setText("0012");
        fake->onCall(TallyxMethod::ReadTable, [&c](TFakeTallyx& f) {
            f.preset(TallyxProp::ValueOfFieldInteger, 12);
            return c.readResult;
        });
        panel.clear();
        page.btnWriteTable->click();
        // The three numbers are 1 because this test leaves the spin boxes as the page set them up.
        // No GetFieldStruct() appears, so the field description in the memo comes from properties
        // the driver already holds.
        EXPECT_EQ(take(), (Trace{"TableNumber=1", "FieldNumber=1", "RowNumber=1", "ValueOfFieldString=0012",
                                 "WriteTable()", "ReadTable()"}));
        // A single entry, with result 0 even when the read-back fails with 93: the second call
        // must not pass for the outcome of the write.
        EXPECT_EQ(panel, (std::vector<std::pair<std::string, int>>{{"WriteTable()", 0}}));
        EXPECT_EQ(memoText(page.Memo),
                  "Структура поля:\n    Название поля: Номер\nТип поля: число\n    Размер поля: 2\n"
                  "Мин. значение: 1\nМакс. значение: 65535");
        EXPECT_EQ(page.edtValue->text(), c.value);
    }
    // A refused write reads nothing back, and the panel shows the refusal.
    fake->setResult(TallyxMethod::WriteTable, 2);
    panel.clear();
    page.btnWriteTable->click();
    // The hook refers to the local vector, so it has to be removed before this test returns; a
    // later notification would otherwise write to a dead object.
    PageNotifier().OnChange = nullptr;
    EXPECT_EQ(Only(take(), {"WriteTable", "ReadTable"}), (Trace{"WriteTable()"}));
    EXPECT_EQ(panel, (std::vector<std::pair<std::string, int>>{{"WriteTable()", 2}}));
    EXPECT_EQ(memoText(page.Memo), "");
}

TEST_F(TablePages, InitTableOnlyAfterYes)
{
    TfmTable page;
    // Answers are used up in order: the first click is refused and must send nothing, the second
    // is accepted and sends the one call. Both clicks ask, hence two messages below.
    ui.confirmAnswers = {false, true};
    page.btnInitTable->click();
    EXPECT_EQ(take(), Trace{});
    page.btnInitTable->click();
    EXPECT_EQ(take(), Trace{"InitTable()"});
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].caption, "Инициализировать таблицы");
    EXPECT_EQ(ui.messages[0].text, "Вы уверены?");
}

TEST_F(TablePages, SaveDialogAddsTheExtension)
{
    TfmTable page;
    // A name without an extension gets .csv, while one that already has an extension keeps it,
    // even a different one. Picking a file only fills the edit and calls no driver method.
    ui.saveFileName = "/tmp/tables";
    page.btnOpenFile->click();
    EXPECT_EQ(page.edtFileName->text(), "/tmp/tables.csv");
    ui.saveFileName = "/tmp/tables.txt";
    page.btnOpenFile->click();
    EXPECT_EQ(page.edtFileName->text(), "/tmp/tables.txt");
    EXPECT_EQ(take(), Trace{});
}

TEST_F(TablePages, FontMetrics)
{
    TfmFont page;
    set(TallyxProp::PrintWidth, 576);
    set(TallyxProp::CharWidth, 12);
    set(TallyxProp::CharHeight, 24);
    set(TallyxProp::FontCount, 2);
    page.seFontType->setValue(2);
    page.btnGetFontMetrics->click();
    EXPECT_EQ(take(), (Trace{"FontType=2", "GetFontMetrics()"}));
    // The last line is derived, not read from the driver: 576 dots of print width / 12 dots per
    // character = 48 characters.
    EXPECT_EQ(memoText(page.Memo), "\n"
                                   " Ширина печати в точках  : 576\n"
                                   " Ширина символа в точках : 12\n"
                                   " Высота символа в точках : 24\n"
                                   " Количество шрифтов      : 2\n"
                                   " Символов в строке       : 48");
    set(TallyxProp::CharWidth, 0);
    // With a character width of 0 there is nothing to divide by, so the page has to drop the
    // characters-per-line entry.
    page.btnGetFontMetrics->click();
    EXPECT_FALSE(memoText(page.Memo).contains("Символов в строке"));
    fake->setResult(TallyxMethod::GetFontMetrics, 1);
    page.btnGetFontMetrics->click();
    EXPECT_EQ(memoText(page.Memo), "");
}

TEST_F(TablePages, AllFontMetricsEndAtTheFirstFailure)
{
    TfmFont page;
    set(TallyxProp::PrintWidth, 576);
    set(TallyxProp::CharWidth, 12);
    set(TallyxProp::CharHeight, 24);
    set(TallyxProp::FontCount, 3);
    // Results are used one per call. The first call, for font 1, comes before the run over the
    // fonts; the next three belong to fonts 1, 2 and 3. The 1 therefore hits font 3, after two
    // fonts have been described.
    fake->setResults(TallyxMethod::GetFontMetrics, {0, 0, 0, 1});
    page.btnGetAllFontMetrics->click();
    EXPECT_EQ(Only(take(), {"FontType", "GetFontMetrics"}),
              (Trace{"FontType=1", "GetFontMetrics()", "FontType=1", "GetFontMetrics()", "FontType=2",
                     "GetFontMetrics()", "FontType=3", "GetFontMetrics()"}));
    const QString text = memoText(page.Memo);
    // One separator and one characters-per-line entry for each font that was read. Unlike the
    // single-font button, a failure here keeps the text gathered so far.
    EXPECT_EQ(text.count(" " + QString(33, '-')), 2);
    EXPECT_TRUE(text.contains(" Номер шрифта            : 2"));
    EXPECT_FALSE(text.contains(" Номер шрифта            : 3"));
    EXPECT_EQ(text.count("Символов в строке"), 2);
}

TEST_F(TablePages, CharacterChartSendsEveryCodeRaw)
{
    TfmFont page;
    page.seFontType->setValue(3);
    std::vector<std::string> printed;
    fake->onCall(TallyxMethod::PrintStringWithFont, [&](TFakeTallyx& f) {
        printed.push_back(f.value(TallyxProp::StringForPrinting).toString());
        return 0;
    });
    set(TallyxProp::FontType, 0);
    page.btnPrintChart->click();
    // One title line plus 16 rows of 16 codes each.
    ASSERT_EQ(printed.size(), 17u);
    EXPECT_EQ(printed[0], "Шрифт 3");
    // The explicit length is needed because the row contains a zero byte, where a plain C string
    // would end: 5 characters of label plus 16 raw codes make 21.
    EXPECT_EQ(printed[1], std::string("0x00 \0\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0B\x0C\r\x0E\x0F", 21));
    EXPECT_EQ(printed[16].substr(0, 5), "0xF0 ");
    EXPECT_EQ(Only(take(), {"StringQuantity", "FeedDocument"}), (Trace{"StringQuantity=15", "FeedDocument()"}));
    // A failed line ends the chart.
    fake->onCall(TallyxMethod::PrintStringWithFont, [&](TFakeTallyx&) {
        printed.emplace_back();
        // The list still holds the 17 lines of the first chart. The new title is number 18 and
        // succeeds, and the first row is number 19 and fails, so no further row may follow.
        return printed.size() == 19 ? 1 : 0;
    });
    page.btnPrintChart->click();
    EXPECT_EQ(printed.size(), 19u);
    // The one feed is from the first, complete chart. A broken chart must not feed the paper.
    EXPECT_EQ(fake->callCount(TallyxMethod::FeedDocument), 1);
}

TEST_F(TablePages, FontLoading)
{
    TfmFont page;
    ui.openFileName = "/fonts/a.spf";
    page.btnLoadFont->click();
    EXPECT_EQ(take(), (Trace{"FileName=/fonts/a.spf", "LoadFont()"}));
    EXPECT_EQ(memoText(page.Memo), "Шрифт загружен");
    fake->setResult(TallyxMethod::LoadFont, 5);
    // This button takes its own font file from the Fonts folder and ignores the name the dialog
    // would still return.
    page.btnLoadSmallFont->click();
    const Trace trace = take();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_TRUE(QString::fromStdString(trace[0]).endsWith("/Fonts/font_9.spf")) << trace[0];
    EXPECT_EQ(memoText(page.Memo), "Ошибка загрузки шрифта");
    set(TallyxProp::FontHashHex, "0A1B");
    page.btnReadFontHash->click();
    EXPECT_EQ(memoText(page.Memo), "0A1B");
    // A failed load is told in the memo alone, with no error raised besides.
    EXPECT_TRUE(errors().isEmpty());
}

// Fixture that records each block the page sends to the card and can make one of them fail. Tests
// that need more from the driver call replace the handler installed in SetUp.
class SDCardPage : public PageFixture
{
public:
    void SetUp() override
    {
        PageFixture::SetUp();
        set(TallyxProp::ECRSoftVersion, "A.4");
        fake->onCall(TallyxMethod::LoadBlockOnSDCard, [this](TFakeTallyx& f) {
            blocks.push_back(f.value(TallyxProp::BlockData).toString());
            numbers.push_back(f.value(TallyxProp::BlockNumber).toInt());
            // The block is stored before the comparison, so failAt counts from 1, and its default
            // 0 matches no block.
            return failAt == static_cast<int>(blocks.size()) ? 3 : 0;
        });
    }
    std::vector<std::string> blocks;
    std::vector<int> numbers;
    int failAt = 0;
    QTemporaryDir dir;
};

TEST_F(SDCardPage, UploadsRawBlocksAndTheClosingBlock)
{
    TfmSDCard page;
    // Blocks are 128 bytes: 0x7000 is 28672 bytes, or 224 blocks, and 0x78000 gives 3840. One byte
    // more than 0x7000 needs a 225th block of a single byte, and with version A.4 an empty closing
    // block after it, 226 in all. Version D.3.5 gets no closing block, nor does a size that fills
    // its last block.
    struct Case
    {
        int kind;
        size_t size;
        const char* version;
        size_t blockCount; // the closing block included
        bool closing;
    } cases[] = {{0, 0x7000, "A.4", 224, false},
                 {0, 0x7001, "A.4", 226, true},
                 {0, 0x7001, "D.3.5", 225, false},
                 {1, 0x78000, "A.4", 3840, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        blocks.clear();
        numbers.clear();
        set(TallyxProp::ECRSoftVersion, c.version);
        const std::string data = AllBytes(c.size);
        // The inner call is the helper above, which creates the file; the outer one is the page's
        // upload, run to its end before returning.
        page.WriteFile(WriteFile(dir, "image.bin", data), c.kind);
        ASSERT_EQ(blocks.size(), c.blockCount);
        std::string joined;
        for (const std::string& block : blocks)
            joined += block;
        // Also shows that the short last block is not padded, since padding would make the joined
        // data longer.
        EXPECT_EQ(joined, data); // raw bytes end to end
        EXPECT_EQ(blocks.back().empty(), c.closing);
        EXPECT_EQ(numbers[0], 0);
        EXPECT_EQ(numbers[1], 1);
        // isVisibleTo asks whether the label would show if the page did, so the page itself need
        // not be on screen.
        EXPECT_TRUE(page.lblSuccess->isVisibleTo(&page));
        EXPECT_EQ(page.lblSuccess->text(), "Запись прошла успешно");
        EXPECT_EQ(page.Progress->value(), 100);
        EXPECT_FALSE(page.btnStop->isEnabled());
        EXPECT_TRUE(page.btnWriteLoader->isEnabled());
    }
    EXPECT_EQ(fake->value(TallyxProp::FileType).toInt(), 1);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SDCardPage, SizeCheckFollowsTheKindAskedFor)
{
    TfmSDCard page;
    // The driver keeps no FileType: the check still applies.
    fake->onCall(TallyxMethod::GetECRStatus, [](TFakeTallyx& f) {
        f.preset(TallyxProp::FileType, 7);
        return 0;
    });
    // One byte short of the 0x78000 that the upload test sends for kind 1. The check has to use
    // the kind passed in, because the property reads 7 once the status has been asked for.
    const QString path = WriteFile(dir, "short.bin", AllBytes(0x77FFF));
    page.WriteFile(path, 1);
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(errors(), QStringList{"Invalid file size"});
    EXPECT_FALSE(page.lblSuccess->isVisibleTo(&page));
}

TEST_F(SDCardPage, FailedBlockShowsTheDriverError)
{
    TfmSDCard page;
    // The third block is refused, so three blocks are attempted and a fourth must not be sent.
    failAt = 3;
    fake->setDescription(3, "Нет карты");
    // ResultCode follows the last call.
    fake->onCall(TallyxMethod::LoadBlockOnSDCard, [this](TFakeTallyx& f) {
        blocks.push_back(f.value(TallyxProp::BlockData).toString());
        const int result = static_cast<int>(blocks.size()) == failAt ? 3 : 0;
        f.preset(TallyxProp::ResultCode, result);
        f.preset(TallyxProp::ResultCodeDescription, result ? "Нет карты" : "Ошибок нет");
        return result;
    });
    page.WriteFile(WriteFile(dir, "image.bin", AllBytes(0x7000)), 0);
    EXPECT_EQ(blocks.size(), 3u);
    EXPECT_EQ(page.lblSuccess->text(), "Ошибка: Нет карты");
    EXPECT_TRUE(errors().isEmpty()); // the silent abort
}

TEST_F(SDCardPage, StopEndsAfterTheCurrentBlockAndOtherButtonsStayOff)
{
    TfmSDCard page;
    bool othersOff = true;
    fake->onCall(TallyxMethod::LoadBlockOnSDCard, [&](TFakeTallyx& f) {
        blocks.push_back(f.value(TallyxProp::BlockData).toString());
        // Accumulates over the blocks, so a button that is enabled during even one of them makes
        // the final check fail.
        othersOff = othersOff && !page.btnWriteLoader->isEnabled() && !page.btnFormatSDCard->isEnabled();
        if (blocks.size() == 5) {
            EXPECT_TRUE(page.btnStop->isEnabled());
            // The click arrives while the driver call is still running. The fifth block still
            // returns 0 and counts as sent; the page notices the stop before it sends a sixth.
            page.btnStop->click();
        }
        return 0;
    });
    page.WriteFile(WriteFile(dir, "image.bin", AllBytes(0x7000)), 0);
    EXPECT_EQ(blocks.size(), 5u);
    EXPECT_TRUE(othersOff);
    EXPECT_EQ(errors(), QStringList{"Операция отменена"});
    EXPECT_FALSE(page.btnStop->isEnabled());
    // The buttons must come back after a cancelled upload too, not just after a successful one.
    EXPECT_TRUE(page.btnFormatSDCard->isEnabled());
}

TEST_F(SDCardPage, FormatAsksFirst)
{
    TfmSDCard page;
    // Refused first, then accepted: formatting may send nothing until the user agrees.
    ui.confirmAnswers = {false, true};
    page.btnFormatSDCard->click();
    EXPECT_EQ(take(), Trace{});
    page.btnFormatSDCard->click();
    // Both properties must be set before ExchangeBytes(), which takes no arguments.
    EXPECT_EQ(take(), (Trace{"BinaryConversion=1", "TransferBytes=FE 04 00 00 00 00", "ExchangeBytes()"}));
}

TEST_F(SDCardPage, ChosenFileGoesUp)
{
    TfmSDCard page;
    ui.openFileName = WriteFile(dir, "loader.bin", AllBytes(0x7000));
    page.btnWriteLoader->click();
    // 0x7000 bytes in blocks of 128, so the whole chosen file went up, as kind 0.
    EXPECT_EQ(blocks.size(), 224u);
    EXPECT_EQ(fake->value(TallyxProp::FileType).toInt(), 0);
    // With no file name from the dialog, the firmware button must send no block.
    ui.openFileName.clear();
    blocks.clear();
    page.btnWriteFirmware->click();
    EXPECT_TRUE(blocks.empty());
}
