#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cuts a byte stream that arrives in pieces (one TCP connection) into lines. LF, CR and CR LF end
// a line, also when the CR and the LF arrive in different pieces. An unfinished line is held up
// to maxPending bytes; a longer one is handed out in pieces of that size, so memory stays bounded.
// A line handed out before its end (a full piece, or one that waited out the quiet time) is
// closed by the line end that follows: that adds no empty line.
class TLineAssembler
{
public:
    static constexpr size_t kDefaultMaxPending = 64 * 1024;
    explicit TLineAssembler(size_t maxPending = kDefaultMaxPending) : FMaxPending(maxPending ? maxPending : 1) {}

    // The lines that data completes, without their line ends; nowMs is the tick count of its arrival.
    std::vector<std::string> Add(std::string_view data, uint32_t nowMs = 0);
    // The unfinished line once quietMs have passed since the last data (tick counts may wrap).
    bool TakeQuietLine(uint32_t nowMs, uint32_t quietMs, std::string& line);
    // The unfinished line (when the peer closed), or nothing; the assembler is empty afterwards.
    bool Flush(std::string& line);
    size_t PendingSize() const { return FPending.size(); }

private:
    void HandOut(std::vector<std::string>& lines, bool ended);

    std::string FPending;
    bool FAfterCR = false;
    bool FHandedOut = false; // the line now pending began as the rest of one handed out early
    uint32_t FLastDataMs = 0;
    size_t FMaxPending;
};

// The number of lines of a text as a string list splits it: an empty text has none, and a line
// end at the very end adds no empty line.
size_t CountTextLines(std::string_view text);
