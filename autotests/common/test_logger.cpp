/*
 * Tests TLogger, which puts its owner's name before each text and writes through the process-wide
 * log. The fixture points that log at a temporary file, and lines() returns what was written from
 * the level tag on. The dump tests check how received and sent bytes are split into rows of
 * twenty.
 */
#include "Logger.h"

#include "FileUtils.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Enables the process log into a temporary file; the texts of the written lines without
// their time stamp and thread header.
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from a new log object, so settings from earlier tests do not carry over.
        FreeLogFile();
        GetLogFile()->SetFileName(dir / "test.log");
        GetLogFile()->SetEnabled(true);
    }
    // Runs before the fixture's members are destroyed, so the log is freed while its folder still
    // exists.
    void TearDown() override { FreeLogFile(); }

    std::vector<std::string> lines()
    {
        // The log stays off afterwards, so lines() belongs at the end of a test.
        GetLogFile()->SetEnabled(false);
        std::string text = ReadFileData(dir / "test.log");
        std::vector<std::string> result;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = text.substr(start, end - start);
            // "[time stamp] [thread] " precedes the level tag.
            size_t tag = line.find("] [", line.find("] [") + 1);
            result.push_back(tag == std::string::npos ? line : line.substr(tag + 2));
        }
        return result;
    }

    TTempDir dir;
};

TEST(LogBytesToHexTest, FormatsBytesWithSingleBlanks)
{
    EXPECT_EQ(LogBytesToHex(""), "");
    EXPECT_EQ(LogBytesToHex(std::string("\x02\x03\xFC\x00\x01\xFE", 6)), "02 03 FC 00 01 FE");
    EXPECT_EQ(LogBytesToHex("\x0a"), "0A");
}

TEST_F(LoggerTest, LinesStartWithTheOwnerName)
{
    TLogger logger("TComPort");
    logger.Info("Open");
    logger.Debug("Read");
    logger.Error("failed");
    // The exception text goes in parentheses here.
    logger.Error("failed", std::runtime_error("no line"));
    logger.WriteMethodName("Send");
    logger.WriteMethodValue("Timeout", TLogValue(int64_t(100)));
    logger.WriteSeparator();
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "[ INFO] TComPort Open",
                           "[DEBUG] TComPort Read",
                           "[ERROR] TComPort failed",
                           "[ERROR] TComPort failed (no line)",
                           "[DEBUG] TComPort Send",
                           "[DEBUG] TComPort Timeout: 100",
                           "[ INFO] TComPort " + std::string(60, '-'),
                       }));
}

TEST_F(LoggerTest, DumpsTwentyBytesPerLine)
{
    TLogger logger("P");
    std::string data;
    for (int i = 0; i < 45; ++i)
        data += static_cast<char>(i);
    // Empty data still writes one line, with the arrow alone.
    logger.WriteRxData("");
    logger.WriteTxData(data.substr(0, 20));
    // The 21st byte has the value 20, so the second row is "14".
    logger.WriteTxData(data.substr(0, 21));
    // 45 bytes make rows of 20, 20 and 5; the last holds 40 to 44, that is 28 to 2C.
    logger.WriteRxData(data);
    const std::string row20 = LogBytesToHex(data.substr(0, 20));
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "[DEBUG] P <- ",
                           "[DEBUG] P -> " + row20,
                           "[DEBUG] P -> " + row20,
                           "[DEBUG] P -> 14",
                           "[DEBUG] P <- " + row20,
                           "[DEBUG] P <- " + LogBytesToHex(data.substr(20, 20)),
                           "[DEBUG] P <- 28 29 2A 2B 2C",
                       }));
}

TEST_F(LoggerTest, WritesNothingWhileTheLogIsOff)
{
    GetLogFile()->SetEnabled(false);
    // A line written while the log is off is dropped, not kept for later.
    TLogger("P").Debug("hidden");
    GetLogFile()->SetEnabled(true);
    TLogger("P").Debug("shown");
    EXPECT_EQ(lines(), (std::vector<std::string>{"[DEBUG] P shown"}));
}

} // namespace
