#include "AvahiNames.h"

#include "StringUtils.h"

#include <map>
#include <sstream>

namespace {

std::vector<std::string> splitFields(const std::string& line)
{
    // The parsable format separates fields by ';' and escapes a ';' inside a name as \059.
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
        if (c == ';') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

} // namespace

std::vector<std::string> ParseAvahiHosts(const std::string& output)
{
    // "=;interface;protocol;name;type;domain;host name;address;port;txt"
    constexpr size_t kHostField = 6;
    // By the lower-case name (host names compare as DNS names do): the first spelling seen.
    std::map<std::string, std::string> hosts;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto fields = splitFields(line);
        if (fields.size() > kHostField && fields[0] == "=" && !fields[kHostField].empty())
            hosts.emplace(LowerAscii(fields[kHostField]), fields[kHostField]);
    }
    std::vector<std::string> names;
    for (const auto& [key, name] : hosts)
        names.push_back(name);
    return names;
}
