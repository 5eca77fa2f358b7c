// The RNM page and the FN archive and notification export page.
#include "Notifications.h"
#include "PageFixture.h"
#include "RNMUtil.h"
#include "fmuFNArchive.h"
#include "fmuRNM.h"
#include "untFNNotificationArchive.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Runs the RNM page and the archive page against a scripted driver, checking the calls made, the
// files written and the messages shown. A TBlock is one answer of FNReadNotificationBlock:
// notifications() cuts generated notifications with valid checksums into such records, and
// scriptBlocks hands them out in order. ArchivePage answers table reads by table and field, while
// beginNotifications gives the first number and the count. An export runs inside the button click,
// so its scripts must be in place before it. A notification export reads first, then asks for a
// name, saves, and confirms last. Call counts of the fake add up over a test.
struct TBlock
{
    int number;
    // Length of the whole notification, not of this block: notifications() gives both blocks of a
    // pair the same size.
    int size;
    int offset;
    std::string data;
};

// FNReadNotificationBlock answers the blocks in order, then endResult; during(k) runs in the
// call that answers block k.
void scriptBlocks(TFakeTallyx& fake, std::vector<TBlock> blocks, int endResult = 8,
                  std::function<void(size_t)> during = {})
{
    // The copies of the handler share one queue and one position, and a new scriptBlocks call
    // starts again at the first block.
    auto queue = std::make_shared<std::vector<TBlock>>(std::move(blocks));
    auto index = std::make_shared<size_t>(0);
    fake.onCall(TallyxMethod::FNReadNotificationBlock, [=](TFakeTallyx& f) {
        if (*index >= queue->size())
            return endResult;
        // Runs before the block is handed out, so a Stop clicked in it finds the page in the
        // middle of that read; the block is still answered. The call that answers endResult does
        // not reach the hook.
        if (during)
            during(*index);
        const TBlock& b = (*queue)[(*index)++];
        f.preset(TallyxProp::NotificationNumber, b.number);
        f.preset(TallyxProp::NotificationSize, b.size);
        f.preset(TallyxProp::DataOffset, b.offset);
        f.preset(TallyxProp::DataBlock, b.data);
        return 0;
    });
}

// A notification of the given bytes with its own checksum at bytes 3-4.
std::string notification(const std::string& payload)
{
    // The checksum covers the bytes around its own place, so it is taken before the two bytes are
    // inserted. The payload needs at least two bytes, as substr(2) throws on a shorter one.
    const std::string body = payload.substr(0, 2) + payload.substr(2);
    const uint16_t crc = CRCCITT16(body, 0x1021, 0xFFFF);
    // Low byte first: a checksum of 0x1234 is stored as 34 12.
    return payload.substr(0, 2) + std::string{static_cast<char>(crc & 0xFF), static_cast<char>(crc >> 8)} +
           payload.substr(2);
}

// The i-th notification of notifications() below.
std::string notificationData(int i) { return notification(std::string("N") + char('a' + i) + "payload"); }

// The checksum a notification holds itself, at bytes 3-4 (little-endian).
int storedCheckSum(const std::string& data)
{
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
    // become a negative int and spoil the combined value. Bytes 34 12 give 0x1234.
    return static_cast<uint8_t>(data[2]) | static_cast<uint8_t>(data[3]) << 8;
}

// Whole notifications numbered from first, each in two blocks.
std::vector<TBlock> notifications(int first, int count)
{
    std::vector<TBlock> blocks;
    for (int i = 0; i < count; ++i) {
        // Two letters, two checksum bytes and the 7 bytes of the word make 11, so the cut at 5
        // gives blocks of 5 and 6 bytes, with the checksum whole in the first.
        const std::string data = notificationData(i);
        const int size = static_cast<int>(data.size());
        blocks.push_back({first + i, size, 0, data.substr(0, 5)});
        blocks.push_back({first + i, size, 5, data.substr(5)});
    }
    return blocks;
}

} // namespace

class RNMPage : public PageFixture
{};

TEST_F(RNMPage, GeneratesWithoutTheRegisterAndReadsTheSerial)
{
    TfmRNM page;
    page.show();
    page.edtNumber->setFocus();
    QTest::keyClicks(page.edtNumber, "1x");
    QTest::keyClicks(page.edtINN, "12");
    QTest::keyClicks(page.edtSerial, "123");
    EXPECT_EQ(page.edtNumber->text(), "1");
    take();
    // No driver call, yet the operation bracket clears and refreshes the result panel.
    std::vector<TChangeType> changes;
    PageNotifier().OnChange = [&](QObject*, TChangeType type) { changes.push_back(type); };
    page.btnOpenDrawer->click();
    // The callback refers to the local vector changes, so it must not stay set after the test.
    PageNotifier().OnChange = nullptr;
    EXPECT_EQ(changes, (std::vector<TChangeType>{ctStart, ctStop}));
    EXPECT_EQ(take(), Trace{});
    EXPECT_EQ(page.edtRNM->text().toStdString(), CalcRNM("1", "12", "123"));
    // The number 1 is padded to ten digits; six more characters bring the result to 16.
    EXPECT_TRUE(page.edtRNM->text().startsWith("0000000001"));
    EXPECT_EQ(page.edtRNM->text().size(), 16);
    EXPECT_TRUE(page.edtRNM->isReadOnly());
    EXPECT_EQ(page.edtRNM->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(page.edtINN->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // A factory number longer than 20 characters from the register is cut for the check value.
    set(TallyxProp::SerialNumber, std::string("1234567890123456789012"));
    page.btnGetSerial->click();
    EXPECT_EQ(take(), (Trace{"ReadSerialNumber()"}));
    EXPECT_EQ(page.edtSerial->text(), "1234567890123456789012");
    page.btnOpenDrawer->click();
    // The field shows the 22 characters, yet the expected value is computed from the first 20.
    EXPECT_EQ(page.edtRNM->text().toStdString(), CalcRNM("1", "12", "12345678901234567890"));
    // A failed read leaves the field as it was.
    fake->setResult(TallyxMethod::ReadSerialNumber, 1);
    set(TallyxProp::SerialNumber, std::string("999"));
    page.btnGetSerial->click();
    EXPECT_EQ(page.edtSerial->text(), "1234567890123456789012");
    EXPECT_TRUE(errors().isEmpty());
}

class ArchivePage : public PageFixture
{
public:
    void SetUp() override
    {
        PageFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        setParams({{72, 18}, {32, 15}});
        fake->onCall(TallyxMethod::ReadTable, [this](TFakeTallyx& f) {
            // The page writes the table and field numbers before it calls ReadTable, so the answer
            // can depend on them. A pair not named here gives 9, which differs from the versions
            // 3, 5 and 6 and would show up in a test.
            const int table = f.value(TallyxProp::TableNumber).toInt();
            const int field = f.value(TallyxProp::FieldNumber).toInt();
            if (table == 18 && field == 4)
                f.preset(TallyxProp::ValueOfFieldString, serial);
            else if (table == 18 && field == 3)
                f.preset(TallyxProp::ValueOfFieldString, std::string("0000000001012345"));
            else if (table == 17 && field == 17)
                f.preset(TallyxProp::ValueOfFieldInteger, 0x103); // FFD version, its low byte 3
            else if (table == 10)
                f.preset(TallyxProp::ValueOfFieldInteger, field == 4 ? 5 : 6);
            else
                f.preset(TallyxProp::ValueOfFieldInteger, 9);
            return 0;
        });
        set(TallyxProp::SerialNumber, std::string("9999078900001234"));
        page = std::make_unique<TfmFNArchive>();
        page->show();
        take();
    }
    void TearDown() override
    {
        page.reset();
        PageFixture::TearDown();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList infos() const
    {
        QStringList texts;
        for (const auto& message : ui.messages)
            if (message.kind == "info" || message.kind == "message") // with an icon or plain
                texts << message.text;
        return texts;
    }
    void beginNotifications(int first, int count)
    {
        fake->onCall(TallyxMethod::FNBeginReadNotifications, [first, count](TFakeTallyx& f) {
            f.preset(TallyxProp::NotificationNumber, first);
            f.preset(TallyxProp::NotificationCount, count);
            return 0;
        });
    }

    QTemporaryDir dir;
    // The two trailing spaces make the tests notice a serial number that is not trimmed in file
    // names.
    std::string serial = "9999078900001234  ";
    std::unique_ptr<TfmFNArchive> page;
};

TEST_F(ArchivePage, ArchiveExportReadsTheRangeAndSavesInTheChosenFormat)
{
    page->seFirstDocumentNumber->setValue(3);
    page->seLastDocumentNumber->setValue(5);
    const QString report = "Отчет о считывании ФД (*.crpt)", text = "Отчет о считывании ФД (*.txt)";
    // typed and filter are what the dialog returns; fileName and type are what the page must send
    // as FileName and FNArchiveType.
    struct Case
    {
        QString typed;
        QString filter;
        QString fileName;
        int type;
    };
    // The chosen filter gives the type and the extension, whatever the name ends with.
    const Case cases[] = {
        {path("a"), text, path("a.txt"), 1},
        {path("b"), report, path("b.crpt"), 0},
        {path("c.txt"), text, path("c.txt"), 1},
        {path("d.crpt"), report, path("d.crpt"), 0}, // never "d.crpt.crpt"
        {path("e.txt"), report, path("e.txt.crpt"), 0},
        {path("f.CRPT"), text, path("f.CRPT.txt"), 1},
    };
    for (const Case& c : cases) {
        ui.saveFileName = c.typed;
        ui.saveFilter = c.filter;
        page->chkIncludeMarkingOnly->setChecked(c.type == 1);
        page->btnReadFNArchive->click();
        // The trace fixes the order: status, reset, begin, then a number and a read for 3, 4 and
        // 5, and the file properties once the reading is over, right before the save.
        EXPECT_EQ(take(), (Trace{"FNGetStatus()", "ResetECR()", "FNBeginReadArchive()", "DocumentNumber=3",
                                 "FNReadArchiveItem()", "DocumentNumber=4", "FNReadArchiveItem()", "DocumentNumber=5",
                                 "FNReadArchiveItem()", "FileName=" + c.fileName.toStdString(),
                                 "FNArchiveType=" + std::to_string(c.type),
                                 std::string("MarkingOnly=") + (c.type == 1 ? "True" : "False"), "FNSaveArchive()"}));
        EXPECT_EQ(page->lblPercent->text(), "100%");
        EXPECT_FALSE(page->btnStop->isEnabled());
    }
    // The range is padded to two digits. Below, the 13 digits of a trimmed serial are filled with
    // zeros to 16, and 25 stays as it is.
    EXPECT_EQ(ui.dialogDirs.first(), "Arc_9999078900001234_03_05");
    EXPECT_EQ(infos(), QStringList(6, "Файл успешно сохранен"));
    EXPECT_EQ(GetDefaultFileName(" 1234567890123 ", 1, 25), "Arc_0001234567890123_01_25");
}

TEST_F(ArchivePage, ArchiveExportRefusesABackwardRangeAfterTheDialog)
{
    page->seFirstDocumentNumber->setValue(5);
    page->seLastDocumentNumber->setValue(3);
    ui.saveFileName = path("x.crpt");
    page->btnReadFNArchive->click();
    // The name is asked for first and the range is checked after it, so one dialog appears
    // although nothing is read.
    EXPECT_EQ(ui.dialogDirs.size(), 1);
    EXPECT_EQ(errors(), QStringList{"Номер последнего документа не может быть меньше номера первого документа"});
    EXPECT_EQ(take(), Trace{"FNGetStatus()"});
    // A cancelled dialog reads nothing either.
    ui.saveFileName.clear();
    // 5 to 6 is a valid range, so it is the empty name, a cancelled dialog, that stops the run.
    page->seLastDocumentNumber->setValue(6);
    page->btnReadFNArchive->click();
    EXPECT_EQ(take(), Trace{"FNGetStatus()"});
}

TEST_F(ArchivePage, ArchiveExportAsksBeforeReplacingTheFinalName)
{
    QFile existing(path("old.crpt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The typed name has no extension and no such file exists; the confirmation can only come from
    // a check of old.crpt, the name the export would write.
    ui.saveFileName = path("old");
    ui.confirmAnswers = {false};
    page->btnReadFNArchive->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].kind, "confirm");
    EXPECT_EQ(take(), Trace{"FNGetStatus()"});
}

TEST_F(ArchivePage, StopEndsTheArchiveLoopSilentlyAndTheRunHoldsTheWindow)
{
    page->seFirstDocumentNumber->setValue(1);
    page->seLastDocumentNumber->setValue(10);
    ui.saveFileName = path("s.crpt");
    // Both start as true, so the checks below fail if the handler does not get to document 2.
    bool closed = true, toggled = true;
    fake->onCall(TallyxMethod::FNReadArchiveItem, [&](TFakeTallyx& f) {
        if (f.value(TallyxProp::DocumentNumber).toInt() == 2) {
            // While the loop runs the window stays, other controls take no input, Stop does.
            closed = page->close();
            const bool before = page->chkDownloadAll->isChecked();
            QTest::mouseClick(page->chkDownloadAll, Qt::LeftButton);
            toggled = page->chkDownloadAll->isChecked() != before;
            EXPECT_TRUE(page->Running());
            EXPECT_TRUE(page->btnStop->isEnabled());
            QTest::mouseClick(page->btnStop, Qt::LeftButton);
        }
        return 0;
    });
    page->btnReadFNArchive->click();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(toggled);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->Running());
    // Document 2 is still read because Stop is clicked during its call; document 3 is not begun
    // and no file is saved.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNReadArchiveItem), 2);
    EXPECT_EQ(fake->callCount(TallyxMethod::FNSaveArchive), 0);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(page->close());
}

TEST_F(ArchivePage, PercentagesHoldForWideRanges)
{
    EXPECT_EQ(PercentOf(1, 8), 12); // 12.5: halves to even
    EXPECT_EQ(PercentOf(3, 8), 38);
    // 2147483647 * 100 does not fit 32 bits, nor does 30000000 * 100 = 3000000000 in a signed int,
    // so the product needs a wider type. A total of 0 gives 0 instead of a division.
    EXPECT_EQ(PercentOf(2147483647, 2147483647), 100);
    EXPECT_EQ(PercentOf(30000000, 60000000), 50);
    EXPECT_EQ(PercentOf(5, 0), 0);
}

TEST_F(ArchivePage, NotificationExportSavesThenConfirmsWhatItWrote)
{
    beginNotifications(7, 2);
    scriptBlocks(*fake, notifications(7, 2));
    ui.saveFileName = path("n");
    page->btnSaveNotifications->click();
    // Values preset by the fake do not enter the trace, so the numbers seen are those the page
    // writes for its confirmations.
    const Trace trace = take();
    // Each confirmation carries the checksum the notification itself holds.
    EXPECT_EQ(
        Only(trace, {"NotificationNumber=", "CheckSum=", "FNConfirm"}),
        (Trace{"NotificationNumber=7", "CheckSum=" + std::to_string(storedCheckSum(notificationData(0))),
               "FNConfirmNotificationRead()", "NotificationNumber=8",
               "CheckSum=" + std::to_string(storedCheckSum(notificationData(1))), "FNConfirmNotificationRead()"}));
    EXPECT_EQ(ui.dialogDirs, QStringList{"9999078900001234_7_8"}); // the serial trimmed
    QFile file(path("n.crpt2"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The offsets follow on from each other: 20 bytes at 322, filled up with spaces, 16 bytes at
    // 342 and the version byte at 358. A field of another length before them would move them.
    EXPECT_EQ(bytes.mid(322, 20), QByteArray("0000000001012345    "));
    EXPECT_EQ(bytes.mid(342, 16), QByteArray("9999078900001234"));
    EXPECT_EQ(bytes.at(358), 3); // the low byte of table 17, field 17
    EXPECT_EQ(bytes.mid(66, 18), QByteArray("Vellumark: Tallyx "));
    EXPECT_EQ(infos(), QStringList{"Файл успешно сохранен"});
    EXPECT_EQ(page->lblPercent->text(), "100%");
    EXPECT_FALSE(page->btnStop->isEnabled());
}

TEST_F(ArchivePage, NotificationCountsNeverMeanAll)
{
    page->chkDownloadAll->setChecked(false);
    // First 1, count 10, first available 5: the count becomes 6; 5 to 7 are exported.
    page->edtFirstNotification->setText("1");
    page->edtNotificationCount->setText("10");
    beginNotifications(5, 3);
    scriptBlocks(*fake, notifications(5, 3));
    ui.saveFileName = path("range.crpt2");
    page->btnSaveNotifications->click();
    // Numbers 1 to 10 are wanted and 1 to 4 are gone, which leaves 10 - 4 = 6 from 5 on; the FN
    // holds three of these.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 3);
    // First 1, count 3, first available 5: nothing to export, nothing read or confirmed.
    page->edtNotificationCount->setText("3");
    scriptBlocks(*fake, notifications(5, 3));
    take();
    ui.messages.clear();
    page->btnSaveNotifications->click();
    // 3 - 4 is below zero, so the range is empty; it must not be taken for a count without limit.
    EXPECT_EQ(Only(take(), {"FNReadNotificationBlock", "FNConfirm"}), Trace{});
    EXPECT_EQ(errors(), QStringList{"Нет уведомлений для выгрузки в заданном диапазоне"});
    // A zero typed by the user means an empty range, unlike the zero reported by the FN in the
    // next test.
    page->edtNotificationCount->setText("0");
    page->edtFirstNotification->setText("5");
    page->btnSaveNotifications->click();
    EXPECT_EQ(Only(take(), {"FNReadNotificationBlock", "FNConfirm"}), Trace{});
}

TEST_F(ArchivePage, AllNotificationsAreReadUntilTheFNHasNoMore)
{
    // A count of 0 limits nothing: every notification the FN holds is exported.
    beginNotifications(5, 0);
    scriptBlocks(*fake, notifications(5, 3));
    ui.saveFileName = path("all");
    page->btnSaveNotifications->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 3);
    // The last number is not known from the count, so 7 has to come from the reading itself; the
    // name is asked for after it.
    EXPECT_EQ(ui.dialogDirs, QStringList{"9999078900001234_5_7"});
    EXPECT_EQ(infos(), QStringList{"Файл успешно сохранен"});
    // A count the FN reports ends the reading there.
    beginNotifications(5, 2);
    scriptBlocks(*fake, notifications(5, 3));
    ui.saveFileName = path("two");
    page->btnSaveNotifications->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 5);
    // An empty FN: no dialog and no message, no range named that the user never set.
    ui.messages.clear();
    ui.dialogDirs.clear();
    beginNotifications(5, 0);
    scriptBlocks(*fake, {});
    page->btnSaveNotifications->click();
    EXPECT_TRUE(ui.dialogDirs.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(page->btnStop->isEnabled());
}

TEST_F(ArchivePage, NotificationsBeforeTheWantedFirstAreSkipped)
{
    page->chkDownloadAll->setChecked(false);
    page->edtFirstNotification->setText("6");
    page->edtNotificationCount->setText("2");
    beginNotifications(5, 4);
    scriptBlocks(*fake, notifications(5, 4));
    ui.saveFileName = path("skip");
    page->btnSaveNotifications->click();
    EXPECT_EQ(ui.dialogDirs, QStringList{"9999078900001234_6_7"});
    EXPECT_EQ(Only(take(), {"NotificationNumber="}), (Trace{"NotificationNumber=6", "NotificationNumber=7"}));
}

TEST_F(ArchivePage, FfdVersionIsReadWhereTheModelKeepsIt)
{
    const struct
    {
        int model;
        int version;
    } cases[] = {{15, 3}, {19, 5}, {16, 6}, {37, 3}};
    // 15 and 37 take the version from table 17, 19 from field 4 of table 10 and 16 from another
    // field of that table, as the fixture's distinct answers show.
    for (const auto& c : cases) {
        setParams({{72, 18}, {32, c.model}});
        EXPECT_EQ(GetFFDVersion(), c.version) << c.model;
    }
}

TEST_F(ArchivePage, StopDuringTheNotificationReadSavesAndConfirmsNothing)
{
    // Stop pressed inside a notification ends before its next block; after its last block,
    // before the next notification.
    const struct
    {
        size_t stopAt;
        int blocksRead;
    } cases[] = {{0, 1}, {1, 2}};
    // Each notification has two blocks. Stop during block 0 prevents the read of block 1, one read
    // in all; during block 1 the first notification is complete and the second is not begun, two
    // reads.
    for (const auto& c : cases) {
        ui.messages.clear();
        beginNotifications(1, 3);
        scriptBlocks(*fake, notifications(1, 3), 8, [this, c](size_t block) {
            if (block == c.stopAt)
                QTest::mouseClick(page->btnStop, Qt::LeftButton);
        });
        ui.saveFileName = path("stop");
        const int before = fake->callCount(TallyxMethod::FNReadNotificationBlock);
        page->btnSaveNotifications->click();
        EXPECT_EQ(fake->callCount(TallyxMethod::FNReadNotificationBlock) - before, c.blocksRead) << c.stopAt;
        EXPECT_EQ(errors(), QStringList{"Прервано пользователем"}) << c.stopAt;
        EXPECT_TRUE(ui.dialogDirs.isEmpty());
        EXPECT_FALSE(QFile::exists(path("stop.crpt2")));
        EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 0);
        EXPECT_FALSE(page->btnStop->isEnabled());
    }
}

TEST_F(ArchivePage, StopDuringTheConfirmationKeepsTheFileAndSaysWhatIsLeft)
{
    beginNotifications(1, 3);
    scriptBlocks(*fake, notifications(1, 3));
    fake->onCall(TallyxMethod::FNConfirmNotificationRead, [this](TFakeTallyx&) {
        // Stop comes while notification 1 is being confirmed; that confirmation still succeeds and
        // counts, and 2 and 3 are left.
        QTest::mouseClick(page->btnStop, Qt::LeftButton);
        return 0;
    });
    ui.saveFileName = path("halt");
    page->btnSaveNotifications->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 1);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith("Прервано пользователем\n")) << errors()[0].toStdString();
    EXPECT_TRUE(errors()[0].contains("подтверждено уведомлений: 1 из 3")) << errors()[0].toStdString();
    EXPECT_TRUE(QFile::exists(path("halt.crpt2")));
    EXPECT_TRUE(infos().isEmpty());
}

TEST_F(ArchivePage, NotificationExportAsksBeforeReplacingTheFinalName)
{
    QFile existing(path("n.crpt2"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    ui.saveFileName = path("n");
    // Refusing comes first: the file then still holds its three bytes, which the size check uses
    // to tell it from a written export.
    for (const bool replace : {false, true}) {
        ui.messages.clear();
        ui.confirmAnswers = {replace};
        beginNotifications(1, 1);
        scriptBlocks(*fake, notifications(1, 1));
        page->btnSaveNotifications->click();
        ASSERT_FALSE(ui.messages.isEmpty());
        EXPECT_EQ(ui.messages[0].kind, "confirm");
        EXPECT_TRUE(ui.messages[0].text.contains(path("n.crpt2"))) << ui.messages[0].text.toStdString();
        EXPECT_FALSE(ui.messages[0].box.defaultAccept);
        EXPECT_EQ(QFileInfo(path("n.crpt2")).size() > 3, replace);
        EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), replace ? 1 : 0);
    }
}

TEST_F(ArchivePage, NotificationFieldsAreReadOnlyWhenUsed)
{
    page->edtFirstNotification->setText("abc");
    beginNotifications(1, 1);
    scriptBlocks(*fake, notifications(1, 1));
    ui.saveFileName = path("all.crpt2");
    page->btnSaveNotifications->click();
    // With the download of everything switched on the text abc is not converted; it becomes an
    // error once the range fields are used.
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 1);
    page->chkDownloadAll->setChecked(false);
    EXPECT_TRUE(page->edtFirstNotification->isEnabled());
    page->btnSaveNotifications->click();
    EXPECT_EQ(errors(), QStringList{"'abc' is not a valid integer value"});
}

TEST_F(ArchivePage, NothingIsConfirmedWhenTheExportFails)
{
    // A bad checksum: nothing saved, nothing confirmed, the archive discarded.
    beginNotifications(1, 2);
    std::vector<TBlock> blocks = notifications(1, 2);
    // blocks[2] is the first block of notification 2, as there are two per notification, and byte
    // 2 is the low byte of the stored checksum. One flipped bit is enough for a mismatch.
    blocks[2].data[2] ^= 1;
    scriptBlocks(*fake, blocks);
    ui.saveFileName = path("bad.crpt2");
    page->btnSaveNotifications->click();
    EXPECT_EQ(errors(), QStringList{"Notification 2: Invalid CRC"});
    EXPECT_FALSE(QFile::exists(path("bad.crpt2")));
    // No notification at all: no dialog, no message.
    ui.messages.clear();
    ui.dialogDirs.clear();
    scriptBlocks(*fake, {});
    page->btnSaveNotifications->click();
    EXPECT_TRUE(ui.dialogDirs.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
    // A cancelled dialog confirms nothing.
    scriptBlocks(*fake, notifications(1, 2));
    ui.saveFileName.clear();
    page->btnSaveNotifications->click();
    // Reading went through, but without a saved file the notifications must stay unconfirmed in
    // the FN.
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 0);
    // A block that never ends the notification is an error, not a hang.
    scriptBlocks(*fake, {{1, 10, 0, "abcd"}, {1, 10, 4, ""}});
    ui.saveFileName = path("hang.crpt2");
    page->btnSaveNotifications->click();
    // 4 of 10 bytes have arrived and the next block is empty, so the size could never be reached
    // by reading on.
    EXPECT_EQ(errors().last(), "Уведомление 1: пустой блок данных");
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 0);
}

TEST_F(ArchivePage, AFailedConfirmationSaysWhatStaysUnconfirmed)
{
    beginNotifications(1, 3);
    scriptBlocks(*fake, notifications(1, 3));
    // The first confirmation succeeds and the second fails with 5; the count of 2 below shows that
    // the third is not tried.
    fake->setResults(TallyxMethod::FNConfirmNotificationRead, {0, 5});
    ui.saveFileName = path("part.crpt2");
    page->btnSaveNotifications->click();
    EXPECT_EQ(fake->callCount(TallyxMethod::FNConfirmNotificationRead), 2);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains("подтверждено уведомлений: 1 из 3")) << errors()[0].toStdString();
    EXPECT_TRUE(QFile::exists(path("part.crpt2")));
}

namespace {

// Notes whether a page loop held the input while a dialog or message was shown.
class TGuardCheckingUi : public TRecordingUiServices
{
public:
    const TfmFNArchive* page = nullptr;
    bool shownWhileRunning = false;
    QString getSaveFileNameIn(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override
    {
        // The |= keeps an earlier hit. A null page counts as not running, and the call goes on to
        // the base class, so scripted names and recorded messages work as usual.
        shownWhileRunning |= page && page->Running();
        return TRecordingUiServices::getSaveFileNameIn(parent, caption, dir, filter);
    }
    QString getSaveFileNameFiltered(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                    QString& chosenFilter) override
    {
        shownWhileRunning |= page && page->Running();
        return TRecordingUiServices::getSaveFileNameFiltered(parent, caption, dir, filter, chosenFilter);
    }
    void showInfo(QWidget* parent, const QString& caption, const QString& text) override
    {
        shownWhileRunning |= page && page->Running();
        TRecordingUiServices::showInfo(parent, caption, text);
    }
    void showError(QWidget* parent, const QString& text) override
    {
        shownWhileRunning |= page && page->Running();
        TRecordingUiServices::showError(parent, text);
    }
};

} // namespace

TEST_F(ArchivePage, DialogsAndMessagesNeverShowWhileALoopHoldsTheInput)
{
    TGuardCheckingUi checking;
    checking.page = page.get();
    SetUiServices(&checking);
    checking.saveFileName = path("g.crpt2");
    beginNotifications(1, 2);
    scriptBlocks(*fake, notifications(1, 2));
    page->btnSaveNotifications->click();
    page->chkDownloadAll->setChecked(false);
    page->edtNotificationCount->setText("0");
    page->btnSaveNotifications->click();
    checking.saveFileName = path("g.crpt");
    page->btnReadFNArchive->click();
    fake->setResult(TallyxMethod::FNConfirmNotificationRead, 3);
    page->chkDownloadAll->setChecked(true);
    scriptBlocks(*fake, notifications(1, 2));
    page->btnSaveNotifications->click();
    // checking is local to this test, so the fixture's own services are put back before it goes
    // out of scope.
    SetUiServices(&ui);
    // One message per click: saved, nothing to export, the archive's result and the failed
    // confirmation. The count shows that the four runs got as far as their message, without which
    // the flag would prove little.
    EXPECT_EQ(checking.messages.size(), 4);
    EXPECT_FALSE(checking.shownWhileRunning);
}
