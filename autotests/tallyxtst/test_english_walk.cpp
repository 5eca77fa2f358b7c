// With English chosen, no interface text of any page or dialog of the test program is Russian:
// the walk collects every caption a user sees (window titles, labels, buttons, group titles,
// combo items, tabs, list items, table and tree headers, menus, placeholders, hints) and fails
// on any Cyrillic letter. Data is not an interface text and is not collected: what an edit,
// memo or spin box holds (typed or read from the driver) and the cells of data grids.
#include "FNStatusReport.h"
#include "FakeTallyx.h"
#include "LangUtils.h"
#include "PageFixture.h"
#include "PageList.h"
#include "ProgramDialogs.h"
#include "Registry.h"
#include "UiServices.h"
#include "fmuFN.h"
#include "fmuMain.h"
#include "fmuReports.h"
#include "fmuTabbedPage.h"
#include "untDriver.h"
#include "untFNNotificationArchive.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool HasCyrillic(const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(cyrillic);
}

// "Class.objectName" of a widget, for the failure message.
QString NameOf(const QObject* object)
{
    return QString::fromLatin1(object->metaObject()->className()) + "." + object->objectName();
}

void AddHeaders(QAbstractItemView* view, Qt::Orientation orientation, QStringList& out)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const int count = orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int i = 0; i < count; ++i)
        out << model->headerData(i, orientation, Qt::DisplayRole).toString();
}

// The interface texts of one widget (not of its children).
QStringList InterfaceTexts(QWidget* widget)
{
    QStringList texts;
    if (widget->isWindow())
        texts << widget->windowTitle();
    texts << widget->toolTip();
    if (auto* label = qobject_cast<QLabel*>(widget))
        texts << label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        texts << button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        texts << group->title();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        texts << edit->placeholderText();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        texts << memo->placeholderText();
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        texts << spin->prefix() << spin->suffix() << spin->specialValueText();
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
        texts << spin->prefix() << spin->suffix() << spin->specialValueText();
    else if (auto* progress = qobject_cast<QProgressBar*>(widget))
        texts << progress->format();
    else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i) << tabs->tabToolTip(i);
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        texts << menu->title();
        for (QAction* action : menu->actions())
            texts << action->text() << action->toolTip();
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        AddHeaders(view, Qt::Horizontal, texts);
        AddHeaders(view, Qt::Vertical, texts);
    }
    return texts;
}

// "Class.name: text" for every Russian interface text of root and the widgets inside it;
// enter(child) false leaves a child and what it holds out.
void CollectRussian(QWidget* root, QStringList& found, const std::function<bool(QWidget*)>& enter)
{
    for (const QString& text : InterfaceTexts(root))
        if (HasCyrillic(text))
            found << NameOf(root) + ": " + text;
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!enter || enter(child))
            CollectRussian(child, found, enter);
}

QStringList RussianTexts(QWidget* root, const std::function<bool(QWidget*)>& enter = {})
{
    QStringList found;
    CollectRussian(root, found, enter);
    found.removeDuplicates();
    return found;
}

} // namespace

class EnglishWalk : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetLanguage("EN");
        ResetLanguage();
        FMain = OpenMainWindow(FUi);
    }
    static void TearDownTestSuite()
    {
        CloseMainWindow(FMain);
        SetLanguage("RU");
        ResetLanguage();
        BindCatalogue("TallyxTst");
    }
    static inline TRecordingUiServices FUi;
    static inline TfmMain* FMain = nullptr;
};

TEST_F(EnglishWalk, EveryPageIsEnglish)
{
    QStringList found;
    for (const TPageGroup& group : PageGroups())
        for (const TPageEntry& entry : group.pages) {
            TPage* page = FMain->Pages().PageByClassName(entry.className);
            ASSERT_NE(page, nullptr) << entry.className;
            FMain->SetPage(page);
            QApplication::processEvents();
            for (const QString& text : RussianTexts(page))
                found << QString::fromLatin1(entry.className) + " | " + text;
        }
    EXPECT_TRUE(found.isEmpty()) << found.size() << " Russian texts:\n  " << found.join("\n  ").toStdString();
}

// The shell: menus, group list, tabs, result panel, buttons (the pages are walked above).
TEST_F(EnglishWalk, MainWindowIsEnglish)
{
    QStringList found = RussianTexts(FMain, [](QWidget* child) {
        auto* page = qobject_cast<TPage*>(child);
        return !page || qobject_cast<TfmTabbedPage*>(page);
    });
    // The language menu names Russian in Russian, so that it can be found in any language.
    found.removeAll("QMenu.: " + FMain->actRussian->text());
    EXPECT_TRUE(found.isEmpty()) << found.join("\n  ").toStdString();
}

// Texts that pages build from marked resource texts when an operation ends.
TEST_F(EnglishWalk, ReportTextsAreEnglish)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {GetUpdateKeysResult(0, 8), "KEYS UPDATED: 2, NO ERRORS"},
        {GetUpdateKeysResult(254, 1), "No update needed\nCheck keys were not updated."},
        {GetUpdateKeysResult(255, 2), "NO CONNECTION\nCheck keys were not updated. Contact technical support"},
        {OSUSupportStatusToStr(255), "255, FN does not support OSU"},
        {OKPKeysResultText(0xFF), "OKP key update result: No connection with the OKP server"},
        {ReasonCodeExCaption(31), "Other reasons"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
    try {
        TFNNotificationArchive("P", "R", "S", 2).Add(3, std::string(65536, '\0'));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Notification 3: data too long (65536 bytes)");
    }
}

// The key update after a shift opening, on the FN status and the reports pages.
TEST_F(EnglishWalk, KeyUpdateReportsAreEnglish)
{
    auto& fake = dynamic_cast<TFakeTallyx&>(Driver().control());
    FakeDriver::answerParams(fake, {{32, 254}});
    fake.preset(TallyxProp::UpdateKeysResultCode, 0);
    fake.preset(TallyxProp::UpdateKeysStatus, 6);
    auto* reports = FMain->Pages().PageByClass<TfmReports>();
    auto* fn = FMain->Pages().PageByClass<TfmFN>();
    ASSERT_TRUE(reports && fn);
    reports->btnOpenSession->click();
    fn->btnFNOpenSession->click();
    // The result panel's time unit; the result text is the driver's own.
    EXPECT_TRUE(FMain->edtTime->text().endsWith(" ms")) << FMain->edtTime->text().toStdString();
    for (const QString& memo : {reports->memResult->toPlainText(), fn->Memo->toPlainText()}) {
        EXPECT_TRUE(memo.contains("Key update state:")) << memo.toStdString();
        EXPECT_TRUE(memo.contains("KEYS UPDATED: 1, NO ERRORS")) << memo.toStdString();
        EXPECT_FALSE(HasCyrillic(memo)) << memo.toStdString();
    }
}

void PrintTo(const TDialogEntry& entry, std::ostream* os) { *os << entry.className; }

class EnglishDialog : public EnglishWalk, public ::testing::WithParamInterface<TDialogEntry>
{};

TEST_P(EnglishDialog, IsEnglish)
{
    TBrowseFolderDlg::SetAvahiBrowseProgram("/nonexistent/avahi-browse");
    std::unique_ptr<QWidget> dialog(GetParam().create());
    dialog->show();
    QApplication::processEvents();
    const QStringList found = RussianTexts(dialog.get());
    EXPECT_TRUE(found.isEmpty()) << GetParam().className << ":\n  " << found.join("\n  ").toStdString();
    TBrowseFolderDlg::SetAvahiBrowseProgram(QString());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EnglishDialog, ::testing::ValuesIn(ProgramDialogs()),
                         [](const ::testing::TestParamInfo<TDialogEntry>& info) {
                             return std::string(info.param.className);
                         });
