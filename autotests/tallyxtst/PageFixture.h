#pragma once

// Shared fixture of the page tests: the scripted fake behind Driver(), model parameters
// answered from a table, a recording user-interface service.
#include "FakeTallyx.h"
#include "Registry.h"
#include "UiServices.h"
#include "fmuMain.h"
#include "untDriver.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Trace = std::vector<std::string>;

// Types a text into an edit as the user does, so its key filter or validator runs.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Clicks the page's button of that object name.
inline void ClickButton(QWidget& page, const char* name)
{
    auto* button = page.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// The window's action (a menu entry) of that text; null when it has none.
inline QAction* ActionByText(const QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The real main window over the scripted fake, shown, for a whole test suite (the saved
// settings cleared first). CloseMainWindow frees it and the driver again.
inline TfmMain* OpenMainWindow(TRecordingUiServices& ui)
{
    SetUiServices(&ui);
    SetDriverControlFactory([] { return std::make_unique<TFakeTallyx>(); });
    TRegistry().DeleteKey(TfmMain::RegistryKey());
    auto* main = new TfmMain;
    main->show();
    QApplication::processEvents();
    return main;
}

inline void CloseMainWindow(TfmMain*& main)
{
    delete main;
    main = nullptr;
    FreeDriver();
    SetDriverControlFactory(nullptr);
    SetUiServices(nullptr);
}

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
using Params = std::map<int, TVariant>;

// A TDriver over its own fake, for the report builders.
struct FakeDriver
{
    TFakeTallyx* fake;
    std::unique_ptr<TDriver> driver;

    explicit FakeDriver(Params params = {})
    {
        auto control = std::make_unique<TFakeTallyx>();
        fake = control.get();
        answerParams(*fake, std::move(params));
        driver = std::make_unique<TDriver>(std::move(control));
    }
    static void answerParams(TFakeTallyx& fake, Params params)
    {
        fake.onCall(TallyxMethod::ReadModelParamValue, [params](TFakeTallyx& f) {
            auto it = params.find(f.value(TallyxProp::ModelParamNumber).toInt());
            if (it == params.end())
                return 93;
            f.preset(TallyxProp::ModelParamValue, it->second);
            return 0;
        });
    }
    void set(TallyxProp prop, const TVariant& value) { fake->preset(prop, value); }
};

class PageFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        SetUiServices(&ui);
        TRegistry registry;
        registry.DeleteKey(TfmMain::RegistryKey());
        SetDriverControlFactory([this] {
            auto control = std::make_unique<TFakeTallyx>();
            fake = control.get();
            FakeDriver::answerParams(*fake, params);
            return control;
        });
        FreeDriver();
        Driver();
    }
    void TearDown() override
    {
        FreeDriver();
        SetDriverControlFactory(nullptr);
        SetUiServices(nullptr);
    }
    // Model parameters for the next answers (the fake reads the table at each call).
    void setParams(Params values)
    {
        params = std::move(values);
        FakeDriver::answerParams(*fake, params);
    }
    Trace take() { return fake->takeTrace(); }
    void set(TallyxProp prop, const TVariant& value) { fake->preset(prop, value); }
    static QString memoText(const QPlainTextEdit* memo) { return memo->toPlainText(); }
    QStringList errors() const
    {
        QStringList texts;
        for (const auto& message : ui.messages)
            if (message.kind == "error")
                texts << message.text;
        return texts;
    }

    TRecordingUiServices ui;
    TFakeTallyx* fake = nullptr;
    Params params;
};

// Lines of a trace that name the given method calls or property sets (prefix match).
inline Trace Only(const Trace& trace, const std::vector<std::string>& prefixes)
{
    Trace out;
    for (const std::string& line : trace)
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
                break;
            }
    return out;
}
