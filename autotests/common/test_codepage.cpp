/*
 * Tests conversion between UTF-8 and code page 1251, decoding by byte order mark, line splitting,
 * and saving and loading line files. The file test joins these steps: lines go out as 1251 with CR
 * LF and must come back as the same UTF-8 strings.
 */
#include "CodePage.h"
#include "FileUtils.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(CodePage, ConvertsBothWaysAndReplacesMissingCharacters)
{
    // The literal is split before "1" because a hex escape takes in every hex digit that follows
    // it.
    EXPECT_EQ(Utf8ToCp1251("Привет, Ёж №1"), "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6 \xB9"
                                             "1");
    EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6 \xB9"
                           "1"),
              "Привет, Ёж №1");
    // A character 1251 lacks is one "?", and what follows it survives.
    EXPECT_EQ(Utf8ToCp1251("a€b中c"), "a\x88"
                                      "b?c");
    EXPECT_EQ(Utf8ToCp1251("x\xFFy"), "x?y");
}

TEST(CodePage, DecodesByByteOrderMark)
{
    EXPECT_EQ(DecodeTextFileData("\xEF\xBB\xBF"
                                 "Да"),
              "Да");
    EXPECT_EQ(DecodeTextFileData(std::string("\xFF\xFE\x14\x04\x30\x04", 6)), "Да");
    EXPECT_EQ(DecodeTextFileData(std::string("\xFE\xFF\x04\x14\x04\x30", 6)), "Да");
    // Without a mark the bytes are read as 1251.
    EXPECT_EQ(DecodeTextFileData("\xC4\xE0"), "Да");
    EXPECT_EQ(DecodeTextFileData(""), "");
}

TEST(CodePage, SplitsLinesAtEveryKindOfLineEnd)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), (L{"a", "b", "c", "d"}));
    // A line end closes a line and does not open another, so two line ends give two lines.
    EXPECT_EQ(SplitTextLines("a\r\n\r\n"), (L{"a", ""}));
    EXPECT_EQ(SplitTextLines(""), L{});
}

TEST(CodePage, SavesLinesWithCrLfAndReadsThemBack)
{
    TTempDir dir;
    const std::string name = dir / "f.txt";
    SaveLinesToFile1251(name, {"Код: 1", "", "Ёлка"});
    EXPECT_EQ(ReadFileData(name), "\xCA\xEE\xE4: 1\r\n\r\n\xA8\xEB\xEA\xE0\r\n");
    EXPECT_EQ(LoadLinesFromFile(name), (std::vector<std::string>{"Код: 1", "", "Ёлка"}));
    // Saving does not create the missing folder.
    EXPECT_THROW(SaveLinesToFile1251(dir / "missing/f.txt", {"x"}), EFCreateError);
    EXPECT_THROW(LoadLinesFromFile(dir / "none.txt"), EFOpenError);
}
