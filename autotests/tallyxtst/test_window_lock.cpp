// Every page loop that lets the message queue run locks the main window: the group list, the
// password edit, "Настройка свойств" and the menus are off while the loop runs and on after it,
// and of the page only the loop's stop button takes input.
#include "PageFixture.h"
#include "PageLoops.h"
#include "TerminationSignals.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

struct LoopCase
{
    const char* page;   // class name in the page list
    const char* button; // starts the loop
    TallyxMethod method;
    int lookAt; // the call of method at which the window is looked at (after a pump)
    std::function<void(TPage&)> prepare = {};
    // The result of each call of method (default 0); count is the call's number.
    std::function<int(int count)> answer = {};
    const char* stop = nullptr; // clicked at lookAt when the loop runs until stopped
};

class WindowLock : public PageFixture
{
protected:
    struct Locks
    {
        bool properties, list, password, menus;
        bool allOff() const { return !properties && !list && !password && !menus; }
        bool allOn() const { return properties && list && password && menus; }
    };
    // Whether a click or typing changes any input control of the page.
    static bool pageTakesInput(TPage& page)
    {
        bool changed = false;
        for (QCheckBox* box : page.findChildren<QCheckBox*>())
            if (box->isVisible() && box->isEnabled()) {
                const bool before = box->isChecked();
                QTest::mouseClick(box, Qt::LeftButton);
                changed |= box->isChecked() != before;
            }
        for (QLineEdit* edit : page.findChildren<QLineEdit*>()) // spin boxes too
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
                const QString before = edit->text();
                QTest::keyClicks(edit, "7");
                changed |= edit->text() != before;
            }
        for (QPlainTextEdit* memo : page.findChildren<QPlainTextEdit*>())
            if (memo->isVisible() && memo->isEnabled() && !memo->isReadOnly()) {
                const QString before = memo->toPlainText();
                QTest::keyClicks(memo, "7");
                changed |= memo->toPlainText() != before;
            }
        return changed;
    }
    // Whether another window (a box a loop shows) takes a click.
    static bool otherWindowTakesInput()
    {
        QCheckBox other("other window");
        other.show();
        QTest::mouseClick(&other, Qt::LeftButton);
        return other.isChecked();
    }
    static Locks lookAt(TfmMain& main)
    {
        return {main.btnProperties->isEnabled(), main.ListBox->isEnabled(), main.edtPassword->isEnabled(),
                main.findChild<QMenuBar*>()->isEnabled()};
    }
};

} // namespace

TEST_F(WindowLock, EveryLoopThatPumpsEventsLocksTheMainWindowUntilItEnds)
{
    QTemporaryDir dir;
    const QString loader = dir.filePath("loader.bin");
    {
        QFile file(loader);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(0x7000, '\x5A'));
    }
    const auto memo = [](const char* text) {
        return [text](TPage& page) { page.findChild<QPlainTextEdit*>("Memo")->setPlainText(text); };
    };
    const LoopCase cases[] = {
        {"TfmSDCard", "btnWriteLoader", TallyxMethod::LoadBlockOnSDCard, 4},
        {"TfmPrintText", "btnPrintText", TallyxMethod::PrintStringWithFont, 2, memo("a\nb\nc")},
        {"TfmPrintBuffer", "btnReadAll", TallyxMethod::ReadPrintBufferLine, 2,
         [this](TPage&) { set(TallyxProp::PrintBufferLineNumber, 3); }},
        {"TfmPrintTest", "btnStart", TallyxMethod::LockPort, 2, {}, {}, "btnStop"},
        {"TfmPrintTest", "btnPrintSpeedTest", TallyxMethod::PrintString, 2,
         [](TPage& page) { page.findChild<QSpinBox*>("sePrintCount")->setValue(3); }},
        {"TfmTestEncoding", "btnPrint", TallyxMethod::PrintStringWithFont, 2, memo("a\nb\nc")},
        {"TfmCommand", "btnUnsupported", TallyxMethod::ExchangeBytes, 2},
        {"TfmDBSession", "btnDBPrintKL", TallyxMethod::DBPrintNextDocument, 2,
         [](TPage& page) { page.findChild<QLineEdit*>("edtSessionNumber")->setText("1"); },
         [](int count) { return count < 3 ? 0 : -41; }},
        {"TfmCashTotalizer", "btnReadAll", TallyxMethod::GetCashReg, 2},
        {"TfmFNOFD", "btnFNGetInfoExchangeStatusEx", TallyxMethod::FNGetInfoExchangeStatus, 1},
        {"TfmFNArchive", "btnReadFNArchive", TallyxMethod::FNReadArchiveItem, 2,
         [&](TPage& page) {
             set(TallyxProp::SerialNumber, std::string("0000000001"));
             ui.saveFileName = dir.filePath("archive.crpt");
             page.findChild<QSpinBox*>("seFirstDocumentNumber")->setValue(1);
             page.findChild<QSpinBox*>("seLastDocumentNumber")->setValue(3);
         }},
    };
    TfmMain main;
    main.show();
    ASSERT_TRUE(lookAt(main).allOn());
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(std::string(c.page) + "." + c.button);
        TPage* page = main.Pages().PageByClassName(c.page);
        ASSERT_NE(page, nullptr);
        main.SetPage(page);
        if (c.prepare)
            c.prepare(*page);
        ui.openFileName = loader;
        std::optional<Locks> during;
        bool pageInput = true, otherInput = false;
        const int before = fake->callCount(c.method);
        fake->onCall(c.method, [&](TFakeTallyx& f) {
            const int count = f.callCount(c.method) - before;
            if (count == c.lookAt) {
                during = lookAt(main);
                pageInput = pageTakesInput(*page);
                otherInput = otherWindowTakesInput();
                if (c.stop)
                    page->findChild<QPushButton*>(c.stop)->click();
            }
            return c.answer ? c.answer(count) : 0;
        });
        page->findChild<QPushButton*>(c.button)->click();
        ASSERT_TRUE(during.has_value()) << "the loop never reached the call looked at: "
                                        << errors().join("; ").toStdString();
        EXPECT_TRUE(during->allOff()) << during->properties << during->list << during->password << during->menus;
        EXPECT_FALSE(pageInput) << "only the loop's stop button takes input";
        EXPECT_TRUE(otherInput);
        EXPECT_TRUE(lookAt(main).allOn());
        fake->onCall(c.method, [](TFakeTallyx&) { return 0; });
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join("; ").toStdString();
}

TEST_F(WindowLock, TheWindowRefusesToCloseWhileALoopRunsAndTheLoopIsAskedToStop)
{
    TfmMain main;
    main.show();
    TPage* page = main.Pages().PageByClassName("TfmPrintTest");
    main.SetPage(page);
    bool visibleAfterClose = false;
    fake->onCall(TallyxMethod::LockPort, [&](TFakeTallyx& f) {
        if (f.callCount(TallyxMethod::LockPort) == 2) {
            main.close(); // as by the window's close button while the port-lock loop runs
            visibleAfterClose = main.isVisible();
        }
        return 0;
    });
    page->findChild<QPushButton*>("btnStart")->click(); // runs until the close stops it
    EXPECT_EQ(fake->callCount(TallyxMethod::LockPort), 2);
    EXPECT_TRUE(visibleAfterClose);
    main.close();
    EXPECT_FALSE(main.isVisible());
}

// A termination signal during a loop: the locked window refuses the close and so the quit; the
// loop is asked to stop, and the window closes and the program quits once it has ended.
TEST_F(WindowLock, ATerminationSignalDuringALoopStopsItAndThenQuits)
{
    TfmMain main;
    main.show();
    TPage* page = main.Pages().PageByClassName("TfmPrintTest");
    main.SetPage(page);
    bool visibleAfterSignal = false;
    fake->onCall(TallyxMethod::LockPort, [&](TFakeTallyx& f) {
        if (f.callCount(TallyxMethod::LockPort) == 2) {
            QuitAfterLoops(CloseAllWindowsAndQuit); // what the program does on the signal
            visibleAfterSignal = main.isVisible();
        }
        return 0;
    });
    QTimer::singleShot(0, page, [page] { page->findChild<QPushButton*>("btnStart")->click(); });
    QTimer hang; // only a program that never quits gets here
    hang.callOnTimeout([] { QCoreApplication::exit(7); });
    hang.start(30000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(fake->callCount(TallyxMethod::LockPort), 2);
    EXPECT_TRUE(visibleAfterSignal);
    EXPECT_FALSE(main.isVisible());
}
