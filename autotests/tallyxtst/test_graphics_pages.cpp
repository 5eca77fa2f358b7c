// The image, line and barcode pages against the scripted fake.
#include "PageFixture.h"
#include "fmu2DBarcode.h"
#include "fmuPDF417.h"
#include "fmuPrintBarcode.h"
#include "fmuPrintBarcodePrinter.h"
#include "fmuPrintImage.h"
#include "fmuPrintImage2.h"
#include "fmuPrintLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>

#include <set>

namespace {
// A picture whose row r has a black dot at column r (mod width), so every row differs.
TRasterImage Diagonal(int width, int height)
{
    // Pixels are addressed as (column, row). When the height exceeds the width the dot wraps
    // round: in Diagonal(100, 250) row 107 has its dot at column 7 again.
    TRasterImage image(width, height);
    for (int y = 0; y < height; ++y)
        image.setPixel(y % width, y, kBlack);
    return image;
}
std::string Repeat(const std::string& text, int count)
{
    // std::string's own fill constructor repeats only a single character, while the hex dumps
    // expected below need a three-character unit such as "00 " repeated.
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}
// The first trace is taken by value, so shared constants such as kCut and kFullLine can be
// extended without being changed.
Trace Join(Trace a, const Trace& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

class ImagePage : public PageFixture
{
public:
    // Puts one recording handler on the three load methods, so a test can check what was sent
    // whichever button was used. The properties are copied at the moment of the call because the
    // page overwrites them for the next row or block.
    void SetUp() override
    {
        PageFixture::SetUp();
        for (TallyxMethod method :
             {TallyxMethod::LoadLineData, TallyxMethod::LoadLineDataEx, TallyxMethod::LoadGraphics512}) {
            fake->onCall(method, [this](TFakeTallyx& f) {
                loads.push_back({f.value(TallyxProp::LineNumber).toInt(), f.value(TallyxProp::LineData).toString(),
                                 f.value(TallyxProp::FirstLineNumber).toInt()});
                // The record is pushed before this lookup, so the first load is number 1. A listed
                // number returns driver error 5, which the page has to handle; the others return 0
                // for success.
                return failures.count(static_cast<int>(loads.size())) ? 5 : 0;
            });
        }
    }
    // The meaning of lineNumber depends on the method: the row loads and LoadLineDataEx put the
    // target line there, whereas LoadGraphics512 puts the number of rows in the block there and
    // the target line in firstLine.
    struct Load
    {
        int lineNumber;
        std::string data;
        int firstLine;
    };
    std::vector<Load> loads;
    // Numbers are compared with loads.size(), so clearing loads restarts the count and a retry of
    // the same row gets a new number.
    std::set<int> failures; // 1-based load calls that fail
};

TEST_F(ImagePage, RowLoadSendsFullRowsOfTheFirst200)
{
    TfmPrintImage page;
    const TRasterImage picture = Diagonal(100, 250);
    page.SetPicture(picture);
    EXPECT_EQ(page.lblImageSize->text(), "100x250");
    page.btnLoadImage->click();
    ASSERT_EQ(loads.size(), 200u);
    // Index 7 checks a dot on a byte's last bit, and 199 is the last row sent out of 250. Line
    // numbers start at 1, so picture row r goes to line r + 1.
    for (int r : {0, 7, 199}) {
        EXPECT_EQ(loads[r].lineNumber, r + 1);
        EXPECT_EQ(loads[r].data, GetLineData(picture, r, 0, false));
    }
    // A 100-pixel row needs only 13 bytes, yet 40 are sent: the plain load pads to the full 320
    // dots of buffer type 0. With type 1, chosen below, the row is 64 bytes, which is 512 dots.
    EXPECT_EQ(loads[7].data.size(), 40u);
    EXPECT_EQ(loads[7].data[0], '\x80'); // column 7: the top bit of byte 0
    EXPECT_FALSE(page.ProgressBar->isVisibleTo(&page));
    loads.clear();
    page.cbGraphBufferType->setCurrentIndex(1);
    page.btnLoadImage->click();
    EXPECT_EQ(loads[0].data.size(), 64u);
}

TEST_F(ImagePage, FailedRowAsksAndRetries)
{
    TfmPrintImage page;
    page.SetPicture(Diagonal(8, 4));
    // Load 1 sends row 1, load 2 fails on row 2, and Yes makes load 3 repeat it. That fails too
    // and No ends the loop, so rows 3 and 4 are not sent.
    failures = {2, 3};
    ui.confirmAnswers = {true, false};
    page.btnLoadImage->click();
    // Row 2 failed, retried (Yes), failed again, No: stop.
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[1].lineNumber, 2);
    EXPECT_EQ(loads[2].lineNumber, 2);
    // One question for each failed call, so the retry's own failure asks again.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].text, "Error 5: Ошибка 5\n\rContinue?");
}

TEST_F(ImagePage, ExtendedLoadPerRowWithoutBlockGraphics)
{
    // Parameter 51 selects how the extended load works: false sends one row per call, true packs
    // several rows into a command as in the next test.
    setParams({{51, false}});
    TfmPrintImage page;
    page.SetPicture(Diagonal(16, 230));
    page.seFirstLineNumber->setValue(10);
    page.btnLoadImageEx->click();
    ASSERT_EQ(loads.size(), 230u); // every row: the 200-row limit is the plain load's
    EXPECT_EQ(loads[0].lineNumber, 10);
    // The target line advances with the row: 10 + 229 = 239.
    EXPECT_EQ(loads[229].lineNumber, 239);
    EXPECT_EQ(loads[0].data.size(), 40u);
}

TEST_F(ImagePage, BlockLoadConcatenatesRawRows)
{
    setParams({{51, true}, {53, 250}, {27, 5}});
    TfmPrintImage page;
    const TRasterImage picture = Diagonal(320, 13);
    page.SetPicture(picture);
    failures = {2};
    // Yes here means go on with the next block, unlike the plain load, where Yes repeats the
    // failed row.
    ui.confirmAnswers = {true};
    page.btnLoadImageEx->click();
    // 6 rows a command; the failed second block is not sent again.
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0].lineNumber, 5);
    EXPECT_EQ(loads[1].lineNumber, 11);
    EXPECT_EQ(loads[2].lineNumber, 17);
    std::string rows;
    for (int r = 0; r < 6; ++r)
        rows += GetLineData(picture, r, 0, false);
    EXPECT_EQ(loads[0].data, rows);
    // The third block holds just the leftover row 12, so a short last block is sent without
    // padding to 6 rows.
    EXPECT_EQ(loads[2].data, GetLineData(picture, 12, 0, false));
}

TEST_F(ImagePage, ShortCommandsAreRefused)
{
    TfmPrintImage page;
    page.SetPicture(Diagonal(320, 4));
    // With 49 bytes the extended load has 39 left for data, one short of a single 40-byte row. It
    // must refuse rather than work with zero rows per block.
    setParams({{51, true}, {53, 49}, {27, 0}});
    page.btnLoadImageEx->click();
    // The 512 load keeps 12 bytes of the command for itself instead of 10, so 51 is its matching
    // limit just below one row.
    setParams({{53, 51}}); // 39 bytes: not one 40-byte row
    page.cbGraphBufferType->setCurrentIndex(1);
    page.btnLoadGraphics512->click();
    // Both refusals come before the first command, so the device receives no partial picture.
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(errors().size(), 2);
    EXPECT_TRUE(errors()[0].contains("слишком мала"));
}

TEST_F(ImagePage, Graphics512Blocks)
{
    setParams({{53, 250}});
    TfmPrintImage page;
    page.cbGraphBufferType->setCurrentIndex(1);
    page.seFirstLineNumber->setValue(3);
    const TRasterImage picture = Diagonal(512, 7);
    page.SetPicture(picture);
    // The last block fails once; Yes sends it again.
    failures = {3};
    ui.confirmAnswers = {true};
    page.btnLoadGraphics512->click();
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_EQ(loads[0].lineNumber, 3); // rows in the block
    EXPECT_EQ(loads[0].firstLine, 3);
    EXPECT_EQ(loads[1].firstLine, 6);
    EXPECT_EQ(loads[2].firstLine, 9);
    EXPECT_EQ(loads[3].firstLine, 9);
    EXPECT_EQ(loads[3].lineNumber, 1);
    EXPECT_EQ(loads[3].data, GetLineData(picture, 6, 1, true));
    EXPECT_EQ(fake->value(TallyxProp::LineLength).toInt(), 64);
    EXPECT_EQ(fake->value(TallyxProp::GraphBufferType).toInt(), 1);
    // A picture that ends exactly at a block's last row ends after that block.
    loads.clear();
    // Clearing loads restarts the numbering, so the old entry would otherwise apply to this second
    // run as well.
    failures.clear();
    page.SetPicture(Diagonal(512, 6));
    page.btnLoadGraphics512->click();
    // 6 rows are exactly two blocks of 3; a third, empty block would make this 3.
    EXPECT_EQ(loads.size(), 2u);
    // A narrow picture sends trimmed rows.
    loads.clear();
    page.SetPicture(Diagonal(100, 2));
    page.btnLoadGraphics512->click();
    ASSERT_EQ(loads.size(), 1u);
    // 100 pixels fit in 13 bytes, and two rows sent in one block give 26, not the 128 of full
    // 64-byte rows.
    EXPECT_EQ(loads[0].data.size(), 26u);
}

TEST_F(ImagePage, WideLoadPrintsAndNoPicture)
{
    TfmPrintImage page;
    // Without a picture the loads do nothing.
    for (QPushButton* button : {page.btnLoadImage, page.btnLoadImageEx, page.btnWideLoad, page.btnLoadGraphics512})
        button->click();
    // take() hands over the calls and property writes recorded since the previous take(), so each
    // expectation below covers one click. An empty trace shows that not even a property was set.
    EXPECT_EQ(take(), Trace{});
    const TRasterImage picture = Diagonal(60, 3);
    page.SetPicture(picture);
    page.seFirstLineNumber->setValue(2);
    page.seLastLineNumber->setValue(4);
    page.edtVertScale->setValue(2);
    page.edtHorizScale->setValue(3);
    page.btnWideLoad->click();
    // The wide load sends the whole picture as one LineData value, with the rows joined in order
    // and each padded to 40 bytes.
    std::string all;
    for (int r = 0; r < 3; ++r)
        all += GetLineData(picture, r, 0, false);
    EXPECT_EQ(take(), (Trace{"LineNumber=2", "LineData=" + all, "WideLoadLineData()"}));
    // The trace keeps the order of property writes, so reordering the assignments in the page
    // breaks these checks. Plain Draw sends only the line range; the other three printing buttons
    // send this whole prefix first.
    const Trace flags{"UseReceiptRibbon=True", "UseJournalRibbon=True", "UseSlipDocument=True", "DelayedPrint=False",
                      "UseSlipCheck=False",    "FirstLineNumber=2",     "LastLineNumber=4"};
    page.btnDraw->click();
    EXPECT_EQ(take(), (Trace{"FirstLineNumber=2", "LastLineNumber=4", "Draw()"}));
    page.btnDrawEx->click();
    EXPECT_EQ(take(), Join(flags, {"DrawEx()"}));
    page.btnDrawScale->click();
    EXPECT_EQ(take(), Join(flags, {"VertScale=2", "HorizScale=3", "DrawScale()"}));
    page.btnPrintGraphics512->click();
    EXPECT_EQ(take(), Join(flags, {"VertScale=2", "HorizScale=3", "PrintGraphics512()"}));
}

TEST_F(ImagePage, OpenReadsTheFirstDrawLine)
{
    QTemporaryDir dir;
    QImage image(16, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // One black dot at column 3 of row 0 sets bit 3 of the first byte, 0x08, which is checked
    // after loading. Sixteen pixels give two bytes.
    image.setPixel(3, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(dir.filePath("p.bmp")));
    setParams({{27, 10}});
    TfmPrintImage page;
    // Stands in for the user's choice in the file dialog.
    ui.openFileName = dir.filePath("p.bmp");
    page.btnOpen->click();
    EXPECT_EQ(take(), (Trace{"ModelParamNumber=27", "ReadModelParamValue()"}));
    EXPECT_EQ(page.seFirstLineNumber->value(), 10);
    EXPECT_EQ(page.seLastLineNumber->value(), 29);
    // The length is passed explicitly because the second byte is zero and would end a plain C
    // string.
    EXPECT_EQ(GetLineData(page.Picture(), 0, 0, true), std::string("\x08\x00", 2));
    // A failed read keeps the row fields.
    setParams({});
    page.seFirstLineNumber->setValue(1);
    page.btnOpen->click();
    EXPECT_EQ(page.seFirstLineNumber->value(), 1);
    // The conversions work on the page's picture.
    page.btnMonochrome2->click();
    EXPECT_EQ(page.Picture().pixel(3, 0), kBlack);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ImagePage, ImageFromFilePage)
{
    TfmPrintImage2 page;
    page.edtFileName->setText("/pics/a.bmp");
    page.chkShowProgress->setChecked(true);
    // Plays the device's part by reporting which lines the picture took. preset() leaves no entry
    // in the trace, so the expectation below lists only what the page wrote.
    fake->onCall(TallyxMethod::LoadImage, [](TFakeTallyx& f) {
        f.preset(TallyxProp::FirstLineNumber, 7);
        f.preset(TallyxProp::LastLineNumber, 90);
        return 0;
    });
    page.btnLoadImage->click();
    EXPECT_EQ(take(),
              (Trace{"LineNumber=1", "ShowProgress=True", "CenterImage=True", "FileName=/pics/a.bmp", "LoadImage()"}));
    EXPECT_EQ(page.seFirstLineNumber->value(), 7);
    EXPECT_EQ(page.seLastLineNumber->value(), 90);
    page.btnDraw->click();
    // The reported range travels through the two fields into Draw, so the user can print straight
    // after loading.
    EXPECT_EQ(take(), (Trace{"FirstLineNumber=7", "LastLineNumber=90", "Draw()"}));
}

TEST_F(ImagePage, LinePage)
{
    TfmPrintLine page;
    page.chkLineSwapBytes->setChecked(true);
    page.btnPrintLine->click();
    EXPECT_EQ(take(),
              (Trace{"UseReceiptRibbon=True", "UseJournalRibbon=True", "UseSlipDocument=True", "DelayedPrint=False",
                     "UseSlipCheck=False", "LineDataHex=FF FF FF FF FF FF FF FF FF FF FF FF ", "LineNumber=10",
                     "LineSwapBytes=True", "PrintLine()"}));
    // The black line: model parameter 55 is 0, so the width comes from the font.
    setParams({{55, 0}});
    set(TallyxProp::PrintWidth, 576);
    // 576 dots are 72 bytes, the longest line that still fits; 73 below is one too many.
    page.seByteCount->setValue(72);
    page.btnPrintBlackLine->click();
    EXPECT_EQ(Only(take(), {"LineData", "LineNumber", "PrintLine", "GetFontMetrics"}),
              (Trace{"GetFontMetrics()", "LineData=" + std::string(72, '\xFF'), "LineNumber=20", "PrintLine()"}));
    page.seByteCount->setValue(73);
    page.btnPrintBlackLine->click();
    // The count runs over the whole test: the patterned line and the 72-byte black line. The
    // refused 73-byte line adds nothing.
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintLine), 2);
    EXPECT_EQ(errors(), QStringList{"Неверная длина линии"});
    // A nonzero parameter 55 is itself the limit in bytes, so 73 is accepted under 80. The font
    // metrics count stays at 2 because the width is no longer asked for.
    setParams({{55, 80}});
    page.btnPrintBlackLine->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::GetFontMetrics), 2);
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintLine), 3);
}

// Adds nothing to the fixture but gives these tests their own suite, without the load recorder of
// ImagePage.
class BarcodePages : public PageFixture
{};

namespace {
// The feed comes before the cut so that the printed barcode is moved on first. Tests append this
// to a print's trace when cutting is switched on.
const Trace kCut{"UseJournalRibbon=False",
                 "UseReceiptRibbon=True",
                 "UseSlipDocument=False",
                 "StringQuantity=10",
                 "FeedDocument()",
                 "CutType=True",
                 "CutCheck()"};
// The two 0xFF bytes hold only for a print width of 16 dots, so tests using this constant must set
// PrintWidth to 16 first.
const Trace kFullLine{"FontType=1", "GetFontMetrics()", "LineNumber=10", "LineData=" + std::string(2, '\xFF'),
                      "PrintLine()"};
} // namespace

TEST_F(BarcodePages, LinearBarcodes)
{
    TfmPrintBarcode page;
    page.Initialize();
    EXPECT_EQ(page.cbBarcodeAlignment->itemText(0), "По центру");
    set(TallyxProp::PrintWidth, 16);
    page.btnPrintBarcode->click();
    // Cutting is on and the full-width line is off by default, hence kCut without kFullLine.
    EXPECT_EQ(take(), Join({"BarCode=12345678901234567890", "PrintBarCode()"}, kCut));
    EXPECT_EQ(ui.sleeps, (QList<int>{100, 100}));
    page.cbBarcodeType->setCurrentIndex(7);
    page.cbBarcodeAlignment->setCurrentIndex(2);
    page.cbPrintBarcodeText->setCurrentIndex(3);
    page.chkPrintMaxWidth->setChecked(true);
    page.chkCut->setChecked(false);
    page.btnPrintBarcodeLine->click();
    EXPECT_EQ(take(), Join({"UseReceiptRibbon=True", "LineNumber=100", "BarCode=12345678901234567890", "BarcodeType=7",
                            "BarWidth=2", "BarcodeAlignment=2", "PrintBarcodeText=3", "LineSwapBytes=False",
                            "PrintBarcodeLine()"},
                           kFullLine));
    page.btnPrintBarcodeGraph->click();
    Trace graphics{"UseReceiptRibbon=True", "LineNumber=100",
                   "FirstLineNumber=1",     "BarCode=12345678901234567890",
                   "BarcodeType=7",         "BarWidth=2",
                   "BarcodeAlignment=2",    "PrintBarcodeText=3",
                   "PrintBarcodeGraph()",   "LineData=" + std::string(80, '\xFF')};
    for (int line = 1; line <= 10; ++line)
        graphics = Join(graphics, {"LineNumber=" + std::to_string(line), "LoadLineData()"});
    EXPECT_EQ(take(), Join(graphics, {"FirstLineNumber=1", "LastLineNumber=10", "Draw()"}));
    // A failed barcode is neither followed by the line nor cut.
    page.chkCut->setChecked(true);
    // Only PrintBarCode is made to fail; PrintBarcodeLine, clicked later, is a separate method and
    // still succeeds.
    fake->setResult(TallyxMethod::PrintBarCode, 1);
    page.btnPrintBarcode->click();
    EXPECT_EQ(take(), (Trace{"BarCode=12345678901234567890", "PrintBarCode()"}));
    // A failed metrics query is not examined: the line, the feed and the cut still come.
    fake->setResult(TallyxMethod::GetFontMetrics, 1);
    take();
    page.btnPrintBarcodeLine->click();
    // Only() keeps the named entries in their order, which here fixes that the line is printed
    // before the feed and cut.
    EXPECT_EQ(Only(take(), {"PrintBarcodeLine", "GetFontMetrics", "PrintLine", "FeedDocument", "CutCheck"}),
              (Trace{"PrintBarcodeLine()", "GetFontMetrics()", "PrintLine()", "FeedDocument()", "CutCheck()"}));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(BarcodePages, PrinterBarcodes)
{
    TfmPrintBarcodePrinter page;
    set(TallyxProp::PrintWidth, 16);
    ASSERT_EQ(page.cbBarcodeType->count(), 18);
    page.cbBarcodeType->setCurrentIndex(17);
    EXPECT_EQ(page.cbBarcodeType->currentText(), "CODE32");
    page.btnPrintBarcode->click();
    const Trace common{"LineNumber=100", "BarWidth=2", "HRIPosition=0", "FontType=0"};
    // The list index is not the type code: entry 17 sends BarcodeType=20. Unlike the linear page,
    // this one cuts first and prints the full-width line afterwards.
    EXPECT_EQ(
        take(),
        Join(Join(Join(common, {"BarcodeType=20", "BarCode=12345678901234567890", "PrintBarcodeUsingPrinter()"}), kCut),
             kFullLine));
    EXPECT_EQ(ui.sleeps, QList<int>{100});
    page.btnPrintAll->click();
    const Trace trace = take();
    // The count includes the single print above, so printing all adds 17 calls.
    EXPECT_EQ(fake->callCount(TallyxMethod::PrintBarcodeUsingPrinter), 18);
    // The first four entries are the common settings, written once. The next seven are the first
    // barcode's group: a separator, a caption and then the barcode itself.
    EXPECT_EQ(Trace(trace.begin() + 4, trace.begin() + 11),
              (Trace{"StringForPrinting=" + std::string(35, '-'), "PrintString()", "StringForPrinting=UPC-A: ",
                     "PrintString()", "BarcodeType=0", "BarCode=123456789012", "PrintBarcodeUsingPrinter()"}));
    EXPECT_NE(std::find(trace.begin(), trace.end(), "BarCode=A123456789012D"), trace.end());
    EXPECT_EQ(trace.back(), "PrintLine()");
}

TEST_F(BarcodePages, TwoDimensionalBarcodeBlocks)
{
    Tfm2DBarcode page;
    // 65 bytes are one more than a 64-byte block, so the last byte travels alone in block 1. The
    // fill constructor keeps the zero bytes as real data.
    page.FileData = std::string(64, '\x00') + "\xFF";
    page.btnLoadData->click();
    EXPECT_EQ(take(), (Trace{"BlockType=0", "BlockNumber=0", "BlockDataHex=" + Repeat("00 ", 64), "LoadBlockData()",
                             "BlockType=0", "BlockNumber=1", "BlockDataHex=FF ", "LoadBlockData()"}));
    EXPECT_EQ(page.seBarcodeDataLength->value(), 65);
    EXPECT_EQ(page.seStartBlockNumber->value(), 0);
    // An empty file sends nothing; a file beyond the block numbers is refused.
    page.FileData.clear();
    page.btnLoadData->click();
    EXPECT_EQ(take(), Trace{});
    // Blocks are numbered from 0 to 255, so 256 * 64 = 16384 bytes is the most that fits. One byte
    // more needs a 257th block.
    page.FileData = std::string(16385, 'x');
    page.seBarcodeDataLength->setValue(5);
    page.btnLoadData->click();
    EXPECT_EQ(take(), Trace{});
    // The length field is written only by an accepted load, so the 5 set above survives the
    // refusal.
    EXPECT_EQ(page.seBarcodeDataLength->value(), 5);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("16385"));
    page.FileData = std::string(16384, 'x');
    page.btnLoadData->click();
    // Two calls come from the 65-byte load at the start, 256 from the largest file.
    EXPECT_EQ(fake->callCount(TallyxMethod::LoadBlockData), 2 + 256);
}

TEST_F(BarcodePages, TwoDimensionalBarcodePrint)
{
    Tfm2DBarcode page;
    // Choosing a type relabels the parameter fields and sets which code is sent; entry 4 sends
    // 131.
    page.cbBarcodeType->setCurrentIndex(4);
    EXPECT_EQ(page.lblParameter[0]->text(), "Версия, 0=авто:");
    EXPECT_EQ(page.lblParameter[4]->text(), "Ур. коррекц. ошибок, 0-3:");
    page.seBarcodeDataLength->setValue(65);
    page.btnPrintFromFile->click();
    const Trace common{"BarcodeType=131",     "BarcodeStartBlockNumber=0", "BarcodeParameter1=0",
                       "BarcodeParameter2=0", "BarcodeParameter3=6",       "BarcodeParameter4=0",
                       "BarcodeParameter5=2", "BarcodeAlignment=0",        "DelayedPrint=False"};
    // The data is expected in the device's blocks already, so only its length is sent. The type
    // appears twice because both the file group and the common settings write it.
    EXPECT_EQ(take(), Join(Join({"BarcodeType=131", "BarcodeDataLength=65"}, common), {"Print2DBarcode()"}));
    // The string group cuts even after a failed print, its result is not examined.
    page.chkCut->setChecked(true);
    fake->setResult(TallyxMethod::LoadAndPrint2DBarcode, 3);
    page.btnPrintString->click();
    EXPECT_EQ(take(), Join(Join({"BarCode=12345678901234567890"}, common), Join({"LoadAndPrint2DBarcode()"}, kCut)));
    page.cbBarcodeType->setCurrentIndex(1);
    EXPECT_EQ(page.lblParameter[1]->text(), "Поворот:");
}

TEST_F(BarcodePages, PDF417)
{
    TfmPDF417 page;
    page.btnPrint->click();
    const Trace params{"BarcodeParameter1=0", "BarcodeParameter2=0", "BarcodeParameter3=3",
                       "BarcodeParameter4=3", "BarcodeParameter5=0", "BarcodeAlignment=0"};
    // With no file loaded the page still prints, sending empty block data, and cutting is on by
    // default.
    EXPECT_EQ(take(), Join(Join({"BarcodeType=0", "BlockDataHex="}, params), Join({"LoadAndPrint2DBarcode()"}, kCut)));
    // The explicit length keeps the leading zero byte, which would otherwise make the string
    // empty.
    page.FileData = std::string("\x00\x7F\xAB", 3);
    page.cbColumnCount->setCurrentIndex(30);
    page.cbModuleWidth->setCurrentIndex(6);
    page.chkCut->setChecked(false);
    page.btnPrint->click();
    // The column entry's index is sent as it is, 30, while the module width starts at 2, so index
    // 6 gives 8. FeedDocument is in the filter to show that nothing was fed once cutting is off.
    EXPECT_EQ(Only(take(), {"BlockDataHex", "BarcodeParameter1", "BarcodeParameter3", "FeedDocument"}),
              (Trace{"BlockDataHex=00 7F AB ", "BarcodeParameter1=30", "BarcodeParameter3=8"}));
    // The separate button cuts even though the check box is cleared.
    page.btnCut->click();
    EXPECT_EQ(take(), kCut);
}
