/*
 * Opens the real main window against a scripted or simulated driver and checks what it shows, what
 * it saves and what it loads again. The fixture gives every test an empty settings key and no
 * language file, so a window starts from defaults unless the test stores something first. A window
 * writes its state when it is destroyed, so the tests close it by ending an inner scope and then
 * read the registry or build a second window. Messages land in the recording UI services instead
 * of dialogs, and the tests read them from there.
 */
#include "FakeTallyx.h"
#include "LangUtils.h"
#include "Registry.h"
#include "UiServices.h"
#include "fmuMain.h"
#include "fmuTabbedPage.h"
#include "untDriver.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Shared state for the window tests: ui records messages and supplies the clock, and fake points
// at the driver control once useFake() is active and a control has been made.
class MainWindowTest : public ::testing::Test
{
protected:
    // The language file is removed before ResetLanguage(), so that the choice made afresh
    // afterwards cannot come from an earlier test.
    void SetUp() override
    {
        SetUiServices(&ui);
        TRegistry registry;
        registry.DeleteKey(TfmMain::RegistryKey());
        QFile::remove(QString::fromStdString(GetLanguageParamsFileName()));
        ResetLanguage();
        fake = nullptr;
    }
    void TearDown() override
    {
        // The factory lambda captures this, and the services pointer refers to a member, so both
        // are withdrawn before the fixture is destroyed.
        SetDriverControlFactory(nullptr);
        SetUiServices(nullptr);
        ::setenv("TALLYX_DRIVER", "sim", 1);
        // Runs after the driver variable is back to "sim", which undoes the "none" set by the
        // missing-driver test.
        ResetLanguage();
    }
    // Call this before building TfmMain, because the window creates its driver while it is
    // constructed. The returned unique_ptr owns the control; fake is a plain view of it and is not
    // reset when the control goes away.
    void useFake()
    {
        SetDriverControlFactory([this] {
            auto control = std::make_unique<TFakeTallyx>();
            fake = control.get();
            return control;
        });
    }
    QStringList savedNames()
    {
        TRegistry registry;
        // A key that cannot be opened must fail here: an empty list would satisfy the checks that
        // look for forbidden names.
        EXPECT_TRUE(registry.OpenKey(TfmMain::RegistryKey(), false));
        return registry.GetValueNames();
    }
    QStringList errors() const
    {
        QStringList out;
        for (const auto& m : ui.messages)
            if (m.kind == "error")
                out << m.text;
        return out;
    }

    TRecordingUiServices ui;
    TFakeTallyx* fake = nullptr;
};

} // namespace

TEST_F(MainWindowTest, FirstStartShowsGroupOneAndTheTenGroups)
{
    TfmMain main;
    // Ten groups take rows 0 to 9, which is why 10 and -1 serve as the out-of-range values further
    // down.
    ASSERT_EQ(main.ListBox->count(), 10);
    EXPECT_EQ(main.ListBox->item(0)->text(), "  01. Состояние");
    EXPECT_EQ(main.ListBox->item(9)->text(), "  10. Прочее");
    EXPECT_EQ(main.ListBox->currentRow(), 0);
    auto* group = qobject_cast<TfmTabbedPage*>(main.CurrentGroup());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->PageControl->currentIndex(), 0);
    EXPECT_EQ(group->PageControl->tabText(0), "Запросы");
    EXPECT_EQ(main.Pages().Count(), 76);
    EXPECT_TRUE(main.windowTitle().startsWith("ТалликсТест KKT "));
    EXPECT_TRUE(main.windowTitle().contains(BuildWidthText()));
    EXPECT_TRUE(main.windowTitle().endsWith("[Serial: COM1 Baudrate 115200]"));
    EXPECT_EQ(ApplicationTitle(), "ТалликсТест KKT");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(MainWindowTest, KeepsPageTabAndGeometryBetweenRunsButNeverThePassword)
{
    QSize kept;
    {
        TfmMain main;
        // Row 2 and tab 3 differ from the defaults of 0, so finding them again proves that they
        // were stored. Row 2 also shows up in the saved name as fmTabbedPage_2.
        main.ListBox->setCurrentRow(2);
        auto* group = qobject_cast<TfmTabbedPage*>(main.CurrentGroup());
        group->PageControl->setCurrentIndex(3);
        main.edtPassword->clear();
        QTest::keyClicks(main.edtPassword, "12a34"); // typed: the letter is dropped
        EXPECT_EQ(main.edtPassword->text(), "1234");
        // An extra edit with a known object name shows how a value name is built: the chain of
        // object names from the window down, ending in edtX.
        auto* edit = new QLineEdit(group->PageAt(3));
        edit->setObjectName("edtX");
        edit->setText("kept");
        // Above the window's minimum, within the offscreen screen (800 x 600), frame included.
        kept = main.minimumSize() + QSize(4, 16);
        main.resize(kept);
    }
    // Read after the scope above has closed, since the window saves on destruction.
    const QStringList names = savedNames();
    EXPECT_TRUE(names.contains("PageIndex"));
    EXPECT_TRUE(names.contains("MPHeigth"));
    EXPECT_TRUE(names.contains("fmMain.pnlMain.pnlSite.fmTabbedPage_2.PageControl..fmFNOperation2.edtX"))
        << names.join(" ").toStdString();
    for (const QString& name : names)
        EXPECT_FALSE(name.contains("Password")) << name.toStdString();

    TfmMain again;
    EXPECT_EQ(again.ListBox->currentRow(), 2);
    EXPECT_EQ(again.GetTabIndex(), 3);
    EXPECT_EQ(again.size(), kept);
}

TEST_F(MainWindowTest, OutOfRangeOrWrongTypedIndexesShowGroupOne)
{
    for (int stored : {10, -1}) {
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(TfmMain::RegistryKey(), true));
            registry.WriteInteger("PageIndex", stored);
            // A string is stored where the window expects an integer, so the tab must fall back to
            // 0 without an error message.
            registry.WriteString("TabIndex", "x");
        }
        TfmMain main;
        EXPECT_EQ(main.ListBox->currentRow(), 0) << stored;
        EXPECT_EQ(main.GetTabIndex(), 0);
        EXPECT_TRUE(errors().isEmpty());
    }
}

TEST_F(MainWindowTest, ResultPanelShowsTheLastDriverCallOfAnOperation)
{
    // The fake is scripted after the window exists, because the control is made by the window's
    // constructor.
    useFake();
    TfmMain main;
    ASSERT_NE(fake, nullptr);
    fake->preset(TallyxProp::ECRInput, "10 1E 00 00 00");
    fake->preset(TallyxProp::ECROutput, "10 37");
    fake->preset(TallyxProp::OperatorNumber, 30);
    fake->setResult(TallyxMethod::Beep, 55);
    fake->setDescription(55, "Команда не поддерживается");
    ui.clock = 1000;
    TPage* page = main.Pages().PageByClassName("TfmDeviceStatus");
    auto* button = page->AddDriverButton(page, "btnBeep", "Гудок", "Beep", [page] {
        Driver().setPassword(30);
        page->Check(Driver().Beep());
    });
    bool clearedAtStart = false;
    // This runs in the middle of the operation, the one moment when the emptied panel and the
    // disabled button can be seen. It moves the clock from 1000 to 1025, which gives the 25 ms
    // expected below.
    fake->onCall(TallyxMethod::Beep, [&](TFakeTallyx&) {
        clearedAtStart = main.edtResult->text().isEmpty() && !button->isEnabled();
        ui.clock += 25;
        return 55;
    });
    // Leftover text makes the clearing at the start observable.
    main.edtResult->setText("old");
    button->click();
    EXPECT_TRUE(clearedAtStart);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(main.edtResult->text(), "(55) Команда не поддерживается");
    EXPECT_EQ(main.edtInput->text(), "10 1E 00 00 00");
    EXPECT_EQ(main.edtOutput->text(), "10 37");
    EXPECT_EQ(main.edtTime->text(), "25 мс");
    EXPECT_EQ(main.edtOperator->text(), "30");
    EXPECT_TRUE(errors().isEmpty()); // the silent abort shows nothing
}

TEST_F(MainWindowTest, FreedDriverIsNotRecreatedByThePanel)
{
    useFake();
    TfmMain main;
    TPage* page = main.Pages().PageByClassName("TfmDeviceStatus");
    page->RunOperation([] { FreeDriver(); });
    // Asking DriverExists() does not touch fake, which still holds the old address here. A panel
    // refresh that went through Driver() after the operation would bring the driver back.
    EXPECT_FALSE(DriverExists());
    EXPECT_TRUE(main.edtResult->text().isEmpty());
}

TEST_F(MainWindowTest, MissingDriverShowsThePrefixedErrorAndTheWindowStillOpens)
{
    ::setenv("TALLYX_DRIVER", "none", 1);
    // Drops a driver kept from earlier, so that the next creation reads the variable just set.
    FreeDriver();
    TfmMain main;
    main.show();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.ListBox->currentRow(), 0);
    ASSERT_FALSE(errors().isEmpty());
    EXPECT_TRUE(errors().first().startsWith("Ошибка создания объекта драйвера: ")) << errors().first().toStdString();
}

TEST_F(MainWindowTest, CaptionNamesTheConnection)
{
    useFake();
    TfmMain main;
    fake->preset(TallyxProp::ConnectionType, 6);
    fake->preset(TallyxProp::IPAddress, "10.0.0.5");
    fake->preset(TallyxProp::TCPPort, 7778);
    main.UpdateCaption();
    EXPECT_TRUE(main.windowTitle().endsWith("[TCP: 10.0.0.5: 7778]")) << main.windowTitle().toStdString();
    fake->preset(TallyxProp::ConnectionType, 1);
    fake->preset(TallyxProp::ComputerName, "srv");
    fake->preset(TallyxProp::ComNumber, 3);
    // BaudRate is an index, not a speed: 2 appears in the caption as 9600.
    fake->preset(TallyxProp::BaudRate, 2);
    main.UpdateCaption();
    EXPECT_TRUE(main.windowTitle().endsWith("[DCOM:srv COM3 Baudrate 9600]"));
    // Type 4 has no connection text, so the caption falls back to the default one.
    fake->preset(TallyxProp::ConnectionType, 4);
    main.UpdateCaption();
    EXPECT_EQ(main.windowTitle(), main.GetDefCaption());
}

TEST_F(MainWindowTest, PasswordEditSetsTheDriverAndRefusesBadPastes)
{
    useFake();
    TfmMain main;
    // Starts from an empty field, so that the typed digits are the whole text.
    main.edtPassword->setText("");
    QTest::keyClicks(main.edtPassword, "12.a3");
    EXPECT_EQ(main.edtPassword->text(), "123");
    EXPECT_EQ(Driver().Password(), 123);
    EXPECT_TRUE(errors().isEmpty());

    struct Case
    {
        QString clip;
        QString message;
    };
    // Typing drops bad characters one by one, while a bad paste is refused whole with a message.
    // The first case is not a number; the second has digits only but is 2000 characters long.
    const Case cases[] = {{"12a", "'12a' is not a valid integer value"},
                          {QString(2000, '7'), "Некорректное значение в поле \"Password\""}};
    for (const Case& c : cases) {
        ui.messages.clear();
        QApplication::clipboard()->setText(c.clip);
        QTest::keySequence(main.edtPassword, QKeySequence::Paste);
        ASSERT_EQ(errors().size(), 1) << c.clip.left(10).toStdString();
        EXPECT_EQ(errors().first(), c.message);
        // A refused paste leaves the earlier text as it was.
        EXPECT_EQ(main.edtPassword->text(), "123");
    }
    ui.messages.clear();
    // A valid paste goes in at the cursor, so "123" and "4" give 1234, and the driver follows at
    // once.
    QApplication::clipboard()->setText("4");
    QTest::keySequence(main.edtPassword, QKeySequence::Paste);
    EXPECT_EQ(main.edtPassword->text(), "1234");
    EXPECT_EQ(Driver().Password(), 1234);
}

TEST_F(MainWindowTest, EnglishIsChosenForTheNextStart)
{
    {
        TfmMain main;
        main.actEnglish->trigger();
        EXPECT_TRUE(main.actEnglish->isChecked());
        EXPECT_FALSE(main.actRussian->isChecked());
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_EQ(ui.messages[0].text, "Для измения языка необходимо перезапустить приложение");
        EXPECT_EQ(main.ListBox->item(0)->text(), "  01. Состояние"); // this run keeps its language
    }
    QFile file(QString::fromStdString(GetLanguageParamsFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[Locale]"));
    EXPECT_TRUE(text.contains("Lang=EN"));

    // Forgets the language held in memory, so the next window takes it from the file, as a new
    // process would.
    ResetLanguage();
    TfmMain next;
    EXPECT_EQ(next.ListBox->item(0)->text(), "  01. Status");
    EXPECT_TRUE(next.actEnglish->isChecked());
    EXPECT_TRUE(next.windowTitle().startsWith("TallyxTest KKT "));
    // Puts the process back to Russian and binds the catalogue again, because other tests compare
    // Russian texts.
    ResetLanguage();
    SetLanguage("RU");
    ResetLanguage();
    BindCatalogue("TallyxTst");
}

TEST_F(MainWindowTest, NoMaskedOrSecretEditAnywhereInTheWindowLeavesAValue)
{
    QStringList secretTexts;
    {
        TfmMain main;
        int n = 0;
        for (QLineEdit* edit : main.findChildren<QLineEdit*>()) {
            if (edit->isReadOnly())
                continue;
            // Numbered texts 91, 92 and so on differ from edit to edit, so a saved value can be
            // matched to a masked field.
            const QString text = QString("9%1").arg(++n);
            edit->setText(text);
            if (edit->echoMode() != QLineEdit::Normal)
                secretTexts << text;
        }
        EXPECT_FALSE(secretTexts.isEmpty()); // at least the password edit
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(TfmMain::RegistryKey(), false));
    const QStringList secretNames = {"edtPassword", "edtToken", "edtAuthKey", "edtSCPassword", "edtNewSCPassword"};
    for (const QString& name : registry.GetValueNames()) {
        // The last part of the dotted name is the edit's own object name, for example edtX.
        const QString last = name.section('.', -1);
        EXPECT_FALSE(secretNames.contains(last)) << name.toStdString();
        if (registry.GetDataType(name) == TRegistry::DataType::String) {
            EXPECT_FALSE(secretTexts.contains(registry.ReadString(name))) << name.toStdString();
        }
    }
}

TEST_F(MainWindowTest, SavedGeometryDoesNotGrowFromStartToStart)
{
    auto savedSize = [] {
        TRegistry registry;
        EXPECT_TRUE(registry.OpenKey(TfmMain::RegistryKey(), false));
        // The value names must match what the window writes, MPHeigth included.
        return QSize(registry.ReadInteger("MPWidth"), registry.ReadInteger("MPHeigth"));
    };
    {
        TfmMain main;
        main.show();
        main.resize(700, 500);
    }
    const QSize first = savedSize();
    // Two starts without a resize: if saving counted the frame and loading did not, each run would
    // add the frame's size.
    for (int run = 0; run < 2; ++run) {
        TfmMain main;
        main.show();
    }
    EXPECT_EQ(savedSize(), first);
}
