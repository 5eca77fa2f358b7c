// The receiver's TCP line assembler: byte 0 sets the held size (1 to 64), byte 1 seeds how the
// stream is cut into receives and when the quiet time passes; the rest is the stream. Cut into
// receives, the stream gives the lines it gives whole (a CR LF may be split); with quiet times
// between receives no byte is lost or doubled, and no line holds a line end or passes the size.

#include "FuzzSupport.h"
#include "LineAssembler.h"

#include <vector>

namespace {

// The lines of the whole stream written plainly: each line end closes a line; a line longer
// than max comes in pieces of max, and one of exactly k pieces adds no empty piece.
std::vector<std::string> RefLines(const std::string& Stream, size_t Max, std::string& Rest)
{
    std::vector<std::string> out;
    std::string line;
    auto pieces = [&](bool Ended) {
        if (Ended && line.empty())
            out.push_back("");
        while (line.size() >= Max || (Ended && !line.empty())) {
            const size_t n = line.size() < Max ? line.size() : Max;
            out.push_back(line.substr(0, n));
            line.erase(0, n);
        }
    };
    for (size_t i = 0; i < Stream.size(); ++i) {
        const char c = Stream[i];
        if (c == '\r' || c == '\n') {
            pieces(true);
            if (c == '\r' && i + 1 < Stream.size() && Stream[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    pieces(false);
    Rest = line;
    return out;
}

struct TRandom
{
    uint32_t State;
    uint32_t Next(uint32_t Range)
    {
        State = State * 1103515245u + 12345u;
        return (State >> 16) % Range;
    }
};

// Feeds the stream in receives of 1 to 16 bytes; with Quiet, the quiet time may pass between them.
std::vector<std::string> Feed(const std::string& Stream, size_t Max, uint32_t Seed, bool Quiet)
{
    TLineAssembler assembler(Max);
    TRandom random{Seed};
    std::vector<std::string> out;
    uint32_t now = 0xFFFFFF00u; // the tick count wraps during the run
    for (size_t at = 0; at < Stream.size();) {
        const size_t n = 1 + random.Next(16);
        for (std::string& line : assembler.Add(std::string_view(Stream).substr(at, n), now))
            out.push_back(std::move(line));
        at += n;
        FUZZ_CHECK(assembler.PendingSize() < Max);
        now += random.Next(300);
        std::string line;
        if (Quiet && assembler.TakeQuietLine(now, 200, line))
            out.push_back(std::move(line));
    }
    std::string rest;
    if (assembler.Flush(rest))
        out.push_back(std::move(rest));
    FUZZ_CHECK(!assembler.Flush(rest));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 4096)
        return 0;
    const size_t max = 1 + Data[0] % 64;
    const uint32_t seed = Data[1];
    const std::string stream = FuzzBytes(Data + 2, Size - 2);

    std::string rest;
    std::vector<std::string> expected = RefLines(stream, max, rest);
    if (!rest.empty())
        expected.push_back(rest);
    FUZZ_CHECK(Feed(stream, max, seed, false) == expected);

    std::string joined, text;
    for (const std::string& line : Feed(stream, max, seed, true)) {
        FUZZ_CHECK(line.size() <= max);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        joined += line;
    }
    for (const char c : stream)
        if (c != '\r' && c != '\n')
            text += c;
    FUZZ_CHECK(joined == text);
    return 0;
}
