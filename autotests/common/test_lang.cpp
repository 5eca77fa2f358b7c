/*
 * Tests the choice of interface language and the translation of texts and widgets. The language
 * comes from the locale file and is then kept for the run, so a test changes the file and calls
 * ResetLanguage before it looks again. BindCatalogue follows the language in force when it is
 * called, and GetRes and TranslateComponent then use that catalogue.
 */
#include "LangTranslate.h"
#include "LangUtils.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

// Replaces the whole locale file, then drops the remembered language so that the next GetLanguage
// reads the new text.
void writeLocaleFile(const std::string& text)
{
    std::ofstream(GetLanguageParamsFileName(), std::ios::trunc) << text;
    ResetLanguage();
}

} // namespace

TEST(Language, FileValuesOtherThanExactlyRuOrEnGiveRussian)
{
    // The value is compared with case, so "en" gives Russian, while the section and key names
    // ignore case and blanks around "=" are allowed.
    const std::pair<const char*, const char*> cases[] = {{"[Locale]\r\nLang=EN\r\n", "EN"},
                                                         {"[Locale]\r\nLang=en\r\n", "RU"},
                                                         {"[Locale]\r\nLang=DE\r\n", "RU"},
                                                         {"[Other]\r\nLang=EN\r\n", "RU"},
                                                         {"", "RU"},
                                                         {"[locale]\nlang = EN\n", "EN"}};
    for (auto [text, expected] : cases) {
        writeLocaleFile(text);
        EXPECT_EQ(GetLanguage(), expected) << text;
    }
    QFile::remove(QString::fromStdString(GetLanguageParamsFileName()));
    ResetLanguage();
    // A missing file also gives Russian.
    EXPECT_EQ(GetLanguage(), "RU");
}

TEST(Language, SetLanguageWritesTheFileButTheRunKeepsItsLanguage)
{
    QFile::remove(QString::fromStdString(GetLanguageParamsFileName()));
    ResetLanguage();
    EXPECT_EQ(GetLanguage(), "RU");
    SetLanguage("EN");
    // The new choice is in the file already, but it counts only after ResetLanguage.
    EXPECT_EQ(GetLanguage(), "RU");
    std::ifstream in(GetLanguageParamsFileName());
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "[Locale]\r\nLang=EN\r\n");
    ResetLanguage();
    EXPECT_EQ(GetLanguage(), "EN");
    SetLanguage("RU");
    ResetLanguage();
    EXPECT_EQ(GetLanguage(), "RU");
}

TEST(Language, CatalogueIsFoundBesideTheExecutableFromAnyWorkingFolder)
{
    writeLocaleFile("[Locale]\r\nLang=EN\r\n");
    const QString cwd = QDir::currentPath();
    // From the root folder a catalogue path relative to the working folder would not be found.
    ASSERT_EQ(::chdir("/"), 0);
    BindCatalogue("TallyxTst");
    EXPECT_EQ(GetRes("Состояние"), "Status");
    // A text without a translation comes back unchanged.
    EXPECT_EQ(GetRes("Нет такого текста"), "Нет такого текста");

    QWidget form;
    auto* label = new QLabel("Результат:", &form);
    auto* button = new QPushButton("Закрыть", &form);
    button->setToolTip("Состояние");
    TranslateComponent(&form);
    EXPECT_EQ(label->text(), "Result:");
    EXPECT_EQ(button->text(), "Close");
    EXPECT_EQ(button->toolTip(), "Status");

    writeLocaleFile("[Locale]\r\nLang=RU\r\n");
    // The catalogue is bound again because the language has changed since the first call.
    BindCatalogue("TallyxTst");
    EXPECT_EQ(GetRes("Состояние"), "Состояние");
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(::chdir(cwd.toUtf8().constData()), 0);
}
