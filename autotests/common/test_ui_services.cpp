// The real message boxes and save dialogs, offscreen: icon, buttons, default button, and what
// Enter answers.
#include "AppLocale.h"
#include "UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the parameterised test: the kind to build and what the resulting box must show. The
// name becomes part of the generated test's name, so it has to be unique and made of letters,
// digits or underscores.
struct BoxCase
{
    const char* name;
    TBoxKind kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

// WarningOkCancel and WarningOkCancelAccept have the same icon and buttons and differ only in the
// default, so the default button is the one column that tells them apart.
const BoxCase kBoxCases[] = {
    {"Question", BoxKinds::Question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
    {"WarningOkCancel", BoxKinds::WarningOkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
     QMessageBox::Cancel},
    {"WarningYesNo", BoxKinds::WarningYesNo, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
    {"WarningOkCancelAccept", BoxKinds::WarningOkCancelAccept, QMessageBox::Warning,
     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
    {"Information",
     {TBoxIcon::Information, TBoxButtons::Ok, true},
     QMessageBox::Information,
     QMessageBox::Ok,
     QMessageBox::Ok},
    {"Error", {TBoxIcon::Error, TBoxButtons::Ok, true}, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
};

// Runs body while a modal box is up: at each turn of its loop `onModal` gets the modal widget.
void whenModal(const std::function<void(QWidget*)>& onModal)
{
    // This function returns before any box exists, so the timer is owned by qApp and not by the
    // stack. It must be armed before the blocking call, whose own event loop then makes it fire.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, onModal] {
        // A tick without a modal widget does nothing, and polling goes on until one appears.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping first means onModal runs once per whenModal call, even if the callback
            // enters another event loop. The timer is deleted later because it is still emitting
            // its signal here.
            timer->stop();
            timer->deleteLater();
            onModal(modal);
        }
    });
    timer->start();
}

} // namespace

class MessageBoxKinds : public ::testing::TestWithParam<BoxCase>
{};

TEST_P(MessageBoxKinds, ShowTheirIconButtonsAndDefault)
{
    const BoxCase& c = GetParam();
    // The box is inspected without being shown, so no event loop or whenModal is needed here.
    auto box = CreateMessageBox(nullptr, "Внимание", "Текст", c.kind);
    EXPECT_EQ(box->windowTitle(), "Внимание");
    EXPECT_EQ(box->text(), "Текст");
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->standardButtons(), c.buttons);
    ASSERT_NE(box->defaultButton(), nullptr);
    // Mapping the button object back to its enum value keeps the comparison independent of the
    // translated button text.
    EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
}

// Instances are named after their row, so a failure reads as ".../Question" and not as an index.
INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxKinds, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Enter on the real box answers with its default button: No for confirm(), Cancel for the
// warnings of irreversible steps.
TEST(RealUiServices, EnterAnswersTheSafeButtonOfQuestionsAndWarnings)
{
    // Each box blocks until it is answered, so the call is stored as a function and made only
    // after the key press has been arranged.
    struct Case
    {
        std::function<bool()> ask;
        bool expected;
    } cases[] = {
        {[] { return Ui().confirm(nullptr, "Вопрос", "Продолжить?"); }, false},
        {[] { return Ui().ask(nullptr, "Внимание", "Необратимо", BoxKinds::WarningOkCancel); }, false},
        {[] { return Ui().ask(nullptr, "Внимание", "Отключить?", BoxKinds::WarningYesNo); }, false},
        {[] { return Ui().ask(nullptr, "Внимание", "Продолжить?", BoxKinds::WarningOkCancelAccept); }, true},
    };
    for (const Case& c : cases) {
        QString shownDefault;
        // Capturing shownDefault by reference works because c.ask() returns only when the box is
        // closed, within the same iteration. The text serves only to explain a failure.
        whenModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            // The key goes to the box and not to a button, so the box itself has to choose its
            // default.
            QTest::keyClick(modal, Qt::Key_Return);
        });
        EXPECT_EQ(c.ask(), c.expected) << shownDefault.toStdString();
    }
}

TEST(RealUiServices, EscapeRefusesAndMessagesCloseWithEnter)
{
    // This kind defaults to Ok, so a false answer shows that Escape refuses instead of pressing
    // the default button.
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(Ui().ask(nullptr, "Внимание", "Продолжить?", BoxKinds::WarningOkCancelAccept));
    // showMessage returns no answer, so this flag is the evidence that a real message box came up
    // before Enter dismissed it.
    bool closed = false;
    whenModal([&](QWidget* modal) {
        closed = qobject_cast<QMessageBox*>(modal) != nullptr;
        QTest::keyClick(modal, Qt::Key_Return);
    });
    Ui().showMessage(nullptr, "Внимание", "Заводской номер уже введен!", TBoxIcon::Error);
    EXPECT_TRUE(closed);
}

TEST(SaveDialogs, DefaultSuffixComesFromTheFirstFilter)
{
    // The first pattern of the first filter decides: "(*.png *.bmp)" gives png. A wildcard
    // extension or an empty filter gives no suffix, and a pattern without parentheses is read as
    // it stands.
    const struct
    {
        const char* filter;
        const char* suffix;
    } cases[] = {
        {"Текстовые файлы (*.txt);;Все файлы (*.*)", "txt"},
        {"*.xml (*.xml);;*.* (*)", "xml"},
        {"Образы (*.png *.bmp)", "png"},
        {"Все файлы (*.*)", ""},
        {"Все файлы (*)", ""},
        {"", ""},
        {"*.txt", "txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultSuffixOf(c.filter), c.suffix) << c.filter;
    // A suffix is added only to a name that has none, so report.log stays as it is. An empty name,
    // which is what a cancelled dialog gives, must stay empty and not become ".txt".
    EXPECT_EQ(WithDefaultSuffix("/tmp/report", "(*.txt)"), "/tmp/report.txt");
    EXPECT_EQ(WithDefaultSuffix("/tmp/report.log", "(*.txt)"), "/tmp/report.log");
    EXPECT_EQ(WithDefaultSuffix("", "(*.txt)"), "");
}

TEST(SaveDialogs, AskBeforeOverwritingTheNameWithItsSuffix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The overwrite question needs a file that already exists, so an empty one is created and
    // closed first.
    QFile existing(dir.filePath("report.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    auto dialog = CreateSaveDialog(nullptr, "Сохранить", dir.path(), "Текстовые файлы (*.txt);;Все файлы (*.*)");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));

    // Typing "report" in the real dialog: the overwrite question names report.txt; No keeps it open.
    QString question;
    // Two modal loops are nested here. The outer callback runs inside the save dialog and arms a
    // second one for the overwrite question, which the Return key then opens on top.
    whenModal([&](QWidget* modal) {
        // This is the object name inside Qt's own file dialog. A native dialog has no such child,
        // and the assertion would then fail.
        auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText("report");
        // This has to be armed before Return is pressed, because that key press does not come back
        // until the question is answered.
        whenModal([&](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box)) {
                question = message->text();
                message->button(QMessageBox::No)->click();
                // After No the save dialog is still open and would block getSaveFileNameIn, so it
                // is rejected too. The zero timer delays that to a later turn of the event loop,
                // after the button click has unwound.
                QTimer::singleShot(0, modal, [modal] { qobject_cast<QDialog*>(modal)->reject(); });
            }
        });
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString chosen = Ui().getSaveFileNameIn(nullptr, "Сохранить", dir.path(), "Текстовые файлы (*.txt)");
    EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
    EXPECT_TRUE(question.contains("report.txt")) << question.toStdString();

    // Agreeing returns the name with its suffix.
    whenModal([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText("report");
        // Yes accepts the save dialog as well, so no rejection is queued this time.
        whenModal([](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box))
                message->button(QMessageBox::Yes)->click();
        });
        QTest::keyClick(edit, Qt::Key_Return);
    });
    chosen = Ui().getSaveFileNameIn(nullptr, "Сохранить", dir.path(), "Текстовые файлы (*.txt)");
    // Both sides are cleaned so that redundant separators do not matter.
    EXPECT_EQ(QDir::cleanPath(chosen), QDir::cleanPath(dir.filePath("report.txt")));
}

// A filter the operator picks gives the suffix and is returned to the caller.
TEST(SaveDialogs, TheChosenFilterGivesTheSuffixAndIsReturned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString filter = "Отчет (*.crpt);;Текст (*.txt)";
    whenModal([&](QWidget* modal) {
        auto* combo = modal->findChild<QComboBox*>("fileTypeCombo");
        auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(edit, nullptr);
        // A key press counts as the user's choice and emits the combo box's activated signal,
        // which setCurrentIndex does not. It has to come before Return, while the dialog is still
        // open.
        QTest::keyClick(combo, Qt::Key_Down);
        edit->setText("report");
        // The folder is empty, so report.txt is new and no overwrite question has to be answered.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString chosen;
    const QString name = Ui().getSaveFileNameFiltered(nullptr, "Сохранить", dir.path(), filter, chosen);
    EXPECT_EQ(chosen, "Текст (*.txt)");
    EXPECT_EQ(QDir::cleanPath(name), QDir::cleanPath(dir.filePath("report.txt")));

    // The recording service: the first filter unless the test picks another.
    TRecordingUiServices ui;
    ui.saveFileName = dir.filePath("r");
    // With saveFilter unset the first filter applies and "r" becomes r.crpt. Setting it to the
    // second filter below turns the same name into r.txt.
    EXPECT_EQ(ui.getSaveFileNameFiltered(nullptr, "Сохранить", "", filter, chosen), dir.filePath("r.crpt"));
    EXPECT_EQ(chosen, "Отчет (*.crpt)");
    ui.saveFilter = "Текст (*.txt)";
    EXPECT_EQ(ui.getSaveFileNameFiltered(nullptr, "Сохранить", "", filter, chosen), dir.filePath("r.txt"));
    EXPECT_EQ(chosen, "Текст (*.txt)");
}

TEST(ApplicationLocale, QtTextsFollowTheInterfaceLanguage)
{
    ASSERT_TRUE(SetupApplicationLocale("RU")) << "Qt's Russian catalogue is not installed";
    auto box = CreateMessageBox(nullptr, "Внимание", "Текст", BoxKinds::WarningOkCancel);
    // The mnemonic mark can stand anywhere in a translated text, so it is removed and only the
    // words are compared.
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text().remove('&'), "Отмена");
    box = CreateMessageBox(nullptr, "Внимание", "Текст", BoxKinds::Question);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text().remove('&'), "Да");
    EXPECT_EQ(box->button(QMessageBox::No)->text().remove('&'), "Нет");

    // The second call has to undo the first within one process, so a newly built box shows "Yes"
    // again.
    EXPECT_TRUE(SetupApplicationLocale("EN"));
    box = CreateMessageBox(nullptr, "Attention", "Text", BoxKinds::Question);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text().remove('&'), "Yes");
}

TEST(ApplicationLocale, WidgetsUseRussianFormatsWithoutASystemLocale)
{
    // The C locale stands for a system without regional settings and is replaced by Russian, while
    // a real locale passes through unchanged.
    EXPECT_EQ(FormatLocale(QLocale::c()).language(), QLocale::Russian);
    EXPECT_EQ(FormatLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)).language(), QLocale::English);

    // A default-constructed QLocale is a copy of the current default, which is put back at the
    // end. The checks between are non-fatal, so the restore runs even when one fails.
    const QLocale saved;
    // Widgets take the default locale when they are constructed, so it has to be set before the
    // two edits are created.
    QLocale::setDefault(FormatLocale(QLocale::c()));
    QDateEdit date(QDate(2026, 12, 26));
    QTimeEdit time(QTime(9, 5, 7));
    EXPECT_EQ(date.text(), "26.12.2026");
    // The short time format has no seconds, so 9:05:07 shows as 09:05.
    EXPECT_EQ(time.text(), "09:05");
    QLocale::setDefault(saved);
}

// The recording service answers as the real dialog does: the suffix first, then the question.
TEST(SaveDialogs, TheRecordingServiceAsksAboutTheFinalName)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath("report.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    TRecordingUiServices ui;
    ui.saveFileName = dir.filePath("report");
    // The answers are used in order: the first call is refused and returns an empty name, the
    // second is accepted and returns report.txt.
    ui.confirmAnswers = {false, true};
    EXPECT_EQ(ui.getSaveFileName(nullptr, "Сохранить", "Текстовые файлы (*.txt)"), QString());
    EXPECT_EQ(ui.getSaveFileName(nullptr, "Сохранить", "Текстовые файлы (*.txt)"), dir.filePath("report.txt"));
    // Each of the two calls asked once. The assertion is fatal because the next lines index into
    // the list.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].kind, "confirm");
    EXPECT_FALSE(ui.messages[0].box.defaultAccept);
    ui.saveFileName = dir.filePath("new");
    EXPECT_EQ(ui.getSaveFileName(nullptr, "Сохранить", "Текстовые файлы (*.txt)"), dir.filePath("new.txt"));
    EXPECT_EQ(ui.messages.size(), 2); // a new file: no question
}
