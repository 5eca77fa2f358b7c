// Every button of every built page of the test program, pressed once on the simulated register:
// no table, field or model parameter a page uses is missing, and the reports show today's date.
#include "PageList.h"
#include "PageWidgets.h"
#include "ReportText.h"
#include "SimTallyx.h"
#include "UiServices.h"
#include "fmuTaxMapping.h"
#include "untDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The simulated register, noting every answer 93 to a table, field or model parameter.
class TWatchedSim : public ITallyxControl
{
public:
    // The list belongs to the fixture, so the notes survive when the driver and this control are
    // freed.
    explicit TWatchedSim(std::vector<std::string>& missing) : FMissing(missing) {}
    TVariant get(TallyxProp prop) override { return FSim.get(prop); }
    void set(TallyxProp prop, const TVariant& value) override { FSim.set(prop, value); }
    int call(TallyxMethod method) override
    {
        const int code = FSim.call(method);
        if (code != TSimTallyx::kNoSuchTableOrField)
            return code;
        // The address is read back from the properties the page had set before the call, which
        // still name the table, row and field that were asked for.
        auto at = [this](TallyxProp p) { return std::to_string(FSim.get(p).toInt()); };
        switch (method) {
        case TallyxMethod::ReadTable:
        case TallyxMethod::WriteTable:
            FMissing.push_back(std::string(TallyxMethodName(method)) + " " + at(TallyxProp::TableNumber) + "." +
                               at(TallyxProp::RowNumber) + "." + at(TallyxProp::FieldNumber));
            break;
        case TallyxMethod::GetFieldStruct:
            FMissing.push_back("GetFieldStruct " + at(TallyxProp::TableNumber) + "." + at(TallyxProp::FieldNumber));
            break;
        case TallyxMethod::ReadModelParamValue:
            FMissing.push_back("ReadModelParamValue " + at(TallyxProp::ModelParamNumber));
            break;
        default: break; // a table scan ends at the first table that does not exist
        }
        return code;
    }
    // Lets the fixture reach the simulated clock behind the wrapper.
    TSimTallyx& sim() { return FSim; }

private:
    TSimTallyx FSim{std::make_shared<TSimRegisters>()}; // registers of its own, seeded afresh
    std::vector<std::string>& FMissing;
};

class PagesOnSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUiServices(&ui);
        // The factory runs when a driver is first needed, not here. The driver owns the control;
        // sim is a plain pointer into it, refreshed with each new control and not to be used after
        // FreeDriver.
        SetDriverControlFactory([this] {
            auto control = std::make_unique<TWatchedSim>(missing);
            sim = &control->sim();
            return control;
        });
        // Drops a driver left over from an earlier test, so that the next use goes through the
        // factory above.
        FreeDriver();
        // Dialogs that a page opens with its own event loop are closed at once.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        // The timer also fires inside a dialog's own event loop, which is what lets a click that
        // opened a modal dialog return.
        closer.start(20);
    }
    void TearDown() override
    {
        closer.stop();
        // The control writes into missing and was made by a factory that captures this fixture, so
        // it goes while both are still there.
        FreeDriver();
        SetDriverControlFactory(nullptr);
        SetUiServices(nullptr);
    }
    static bool IsStop(const QPushButton* b)
    {
        return b->objectName().contains("Stop") || b->objectName().contains("Interrupt");
    }

    // Waits for a page's operation: every button that was enabled is enabled again, or the
    // buttons stay as they are with no stop button to press (a page that toggles, such as an
    // open port).
    static bool Settled(const QList<QPushButton*>& page, const std::vector<QPushButton*>& enabled, int ms)
    {
        // timer measures the whole wait, stable the time since a button last changed state.
        QElapsedTimer timer, stable;
        timer.start();
        stable.start();
        auto snapshot = [&] {
            std::vector<bool> states;
            for (QPushButton* b : page)
                states.push_back(b->isEnabled());
            return states;
        };
        std::vector<bool> last = snapshot();
        while (timer.elapsed() < ms) {
            // The usual end: whatever was enabled before the press is enabled again.
            if (std::all_of(enabled.begin(), enabled.end(), [](QPushButton* b) { return b->isEnabled(); }))
                return true;
            const std::vector<bool> now = snapshot();
            if (now != last) {
                last = now;
                stable.restart();
            }
            // An enabled stop button means that the operation is still running, however long the
            // other buttons have been still.
            const bool stopOffered =
                std::any_of(page.begin(), page.end(), [](QPushButton* b) { return b->isEnabled() && IsStop(b); });
            // Covers a page that stays in a new state on purpose: with no stop offered, 1.5
            // seconds without a change count as finished.
            if (!stopOffered && stable.elapsed() > 1500)
                return true;
            // Without running events here, neither results posted by a worker nor the timers that
            // press stop and close dialogs would be delivered.
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return false;
    }

    TRecordingUiServices ui;
    QTimer closer;
    std::vector<std::string> missing;
    TSimTallyx* sim = nullptr;
};

QString MemoTexts(const QWidget& page)
{
    QString text;
    for (const QPlainTextEdit* memo : page.findChildren<QPlainTextEdit*>())
        text += memo->toPlainText() + "\n";
    return text;
}

} // namespace

TEST_F(PagesOnSim, EveryButtonOfEveryBuiltPageFindsWhatItsPageUses)
{
    int pages = 0, pressed = 0;
    std::vector<std::string> statusWithoutToday;
    for (const TPageGroup& group : PageGroups()) {
        for (const TPageEntry& entry : group.pages) {
            // An entry without a factory has no built page to test.
            if (!entry.factory)
                continue;
            ++pages;
            std::unique_ptr<TPage> page(CreatePageOf(entry, nullptr));
            page->resize(576, 398);
            page->show();
            QApplication::processEvents();
            const QList<QPushButton*> buttons = page->findChildren<QPushButton*>();
            for (QPushButton* button : buttons) {
                // Asked anew for each button, since an earlier press may have changed what is
                // enabled.
                if (!button->isEnabled())
                    continue;
                const std::string where = std::string(entry.className) + "." + button->objectName().toStdString();
                // Notes from this index on belong to the coming press and get its page and button
                // as a prefix. Notes made while the page was being created lie before it and stay
                // as they are.
                const size_t before = missing.size();
                // Taken before the press and including the button itself; Settled waits for this
                // set to be enabled again.
                std::vector<QPushButton*> enabled;
                for (QPushButton* b : buttons)
                    if (b->isEnabled())
                        enabled.push_back(b);
                // A test that runs until it is stopped (in a worker or in the message loop) is
                // stopped after a second.
                QElapsedTimer running;
                running.start();
                QTimer stopper;
                // Set up before the click because click() may not return until the test is
                // stopped; the timer then fires in the nested loop. It ticks every 100 ms and does
                // nothing in the first second.
                QObject::connect(&stopper, &QTimer::timeout, [&] {
                    if (running.elapsed() < 1000)
                        return;
                    for (QPushButton* b : buttons)
                        if (b != button && b->isEnabled() && IsStop(b))
                            b->click();
                });
                stopper.start(100);
                button->click();
                ++pressed;
                EXPECT_TRUE(Settled(buttons, enabled, 10000)) << where << " keeps its page busy";
                stopper.stop();
                for (size_t i = before; i < missing.size(); ++i)
                    missing[i] = where + ": " + missing[i];
                const QString memos = MemoTexts(*page);
                if (button->objectName() == "btnEcrStatus" || button->objectName() == "btnFNGetStatus") {
                    // Today is the date of the simulated clock, not of the host. floor removes the
                    // time of day, as in 45351.5 to 45351.
                    const QString today =
                        QString::fromStdString(FormatDate(std::floor(sim->now()), SystemReportFormats()));
                    if (!memos.contains(today))
                        statusWithoutToday.push_back(where + ": " + memos.toStdString());
                }
            }
        }
    }
    // Lower bounds, so that the test cannot pass by finding no pages or no enabled buttons.
    EXPECT_GE(pages, 8);
    EXPECT_GT(pressed, 50);
    // Reported after the whole run, so one missing field does not hide those found on later pages.
    for (const std::string& line : missing)
        ADD_FAILURE() << "answered 93: " << line;
    for (const std::string& line : statusWithoutToday)
        ADD_FAILURE() << "no date of today after " << line;
}

TEST_F(PagesOnSim, VatMappingShowsEachTaxRowAsTheRateItIsNamedFor)
{
    TfmTaxMapping page;
    page.LoadMapping();
    for (int row = 0; row < kTaxMappingRows; ++row) {
        // The caption is found through the form layout that holds the combo box, so the test
        // compares what a user sees side by side: the name of the row and the rate loaded for it.
        const auto* label = qobject_cast<QLabel*>(
            static_cast<QFormLayout*>(page.ComboBox(row)->parentWidget()->layout())->labelForField(page.ComboBox(row)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(page.ComboBox(row)->currentText(), label->text()) << row + 1;
    }
}
