#include "LineAssembler.h"

std::vector<std::string> TLineAssembler::Add(std::string_view data)
{
    std::vector<std::string> lines;
    for (const char c : data) {
        if (c == '\n' && FAfterCR) { // the LF of a CR LF
            FAfterCR = false;
            continue;
        }
        FAfterCR = c == '\r';
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(FPending));
            FPending.clear();
            continue;
        }
        FPending.push_back(c);
        if (FPending.size() >= FMaxPending) {
            lines.push_back(std::move(FPending));
            FPending.clear();
        }
    }
    return lines;
}

bool TLineAssembler::Flush(std::string& line)
{
    FAfterCR = false;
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
