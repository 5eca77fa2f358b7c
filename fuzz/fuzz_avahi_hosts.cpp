// The avahi-browse output parser of the computer browse dialog: the output lists what other
// machines announce. Every name listed is the host field of a "=" line, none is empty or
// holds a field or line separator, each host comes once (case aside), in order, and every
// host of the output is listed.

#include "AvahiNames.h"
#include "FuzzSupport.h"

#include <set>

namespace {

std::string Lower(std::string S)
{
    for (char& c : S)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return S;
}

// The host fields of the "=" lines, lower case, read with find in place of a field list.
std::set<std::string> RefHosts(const std::string& Output)
{
    std::set<std::string> hosts;
    size_t start = 0;
    while (start <= Output.size()) {
        size_t end = Output.find('\n', start);
        if (end == std::string::npos)
            end = Output.size();
        std::string line = Output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t field = 0;
        for (int skip = 0; skip < 6 && field != std::string::npos; ++skip) {
            field = line.find(';', field);
            if (field != std::string::npos)
                ++field;
        }
        if (line.rfind("=;", 0) == 0 && field != std::string::npos) {
            const std::string host = line.substr(field, line.find(';', field) - field);
            if (!host.empty())
                hosts.insert(Lower(host));
        }
        start = end + 1;
    }
    return hosts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 16384)
        return 0;
    const std::string output = FuzzBytes(Data, Size);
    const std::vector<std::string> names = ParseAvahiHosts(output);
    std::set<std::string> listed;
    std::string previous;
    for (const std::string& name : names) {
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(name.find_first_of(";\n") == std::string::npos);
        FUZZ_CHECK(output.find(name) != std::string::npos);
        FUZZ_CHECK(listed.empty() || previous < Lower(name));
        previous = Lower(name);
        listed.insert(previous);
    }
    FUZZ_CHECK(listed == RefHosts(output));
    return 0;
}
