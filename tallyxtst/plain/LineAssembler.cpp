/*
 * Splits incoming pieces of text into lines, carrying the unfinished line and two flags from one
 * call to the next. Add collects bytes, while TakeQuietLine and Flush release a rest that has no
 * line end yet.
 */
#include "LineAssembler.h"

void TLineAssembler::HandOut(std::vector<std::string>& lines, bool ended)
{
    // The end of a line already handed out in full closes it without an empty line.
    if (!(ended && FHandedOut && FPending.empty()))
        lines.push_back(std::move(FPending));
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    FPending.clear();
    FHandedOut = !ended;
}

std::vector<std::string> TLineAssembler::Add(std::string_view data, uint32_t nowMs)
{
    std::vector<std::string> lines;
    if (!data.empty())
        FLastDataMs = nowMs;
    for (const char c : data) {
        if (c == '\n' && FAfterCR) { // the LF of a CR LF
            FAfterCR = false;
            continue;
        }
        // Remembered across calls, so an LF that opens the next piece still belongs to this CR.
        FAfterCR = c == '\r';
        if (c == '\r' || c == '\n') {
            HandOut(lines, true);
            continue;
        }
        FPending.push_back(c);
        if (FPending.size() >= FMaxPending)
            HandOut(lines, false);
    }
    return lines;
}

bool TLineAssembler::TakeQuietLine(uint32_t nowMs, uint32_t quietMs, std::string& line)
{
    // Unsigned subtraction survives a tick wrap: from FFFFFFF0 to 10 hex is 32 ms.
    if (FPending.empty() || nowMs - FLastDataMs < quietMs)
        return false;
    std::vector<std::string> lines;
    HandOut(lines, false);
    line = std::move(lines.front());
    return true;
}

bool TLineAssembler::Flush(std::string& line)
{
    FHandedOut = false;
    if (FPending.empty())
        return false;
    line = std::move(FPending);
    FPending.clear();
    return true;
}

size_t CountTextLines(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            ++count;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
    }
    const char last = text.empty() ? '\n' : text.back();
    if (last != '\r' && last != '\n')
        ++count;
    return count;
}
