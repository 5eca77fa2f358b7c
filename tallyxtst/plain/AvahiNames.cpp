#include "AvahiNames.h"

#include <cctype>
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

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Host names compare as DNS names do: ASCII letters without regard to case.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::string UnescapeAvahiName(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && isDigit(text[i + 1]) && isDigit(text[i + 2]) &&
            isDigit(text[i + 3])) {
            const int code = (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
            if (code > 0 && code < 256) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        if (text[i] == '\\' && i + 1 < text.size() && !isDigit(text[i + 1])) {
            out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> ParseAvahiHosts(const std::string& output)
{
    // "=;interface;protocol;name;type;domain;host name;address;port;txt"
    constexpr size_t kHostField = 6;
    std::map<std::string, std::string> hosts; // by the lower-case name: the first spelling seen
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto fields = splitFields(line);
        if (fields.size() > kHostField && fields[0] == "=" && !fields[kHostField].empty())
            hosts.emplace(lowerAscii(fields[kHostField]), fields[kHostField]);
    }
    std::vector<std::string> names;
    for (const auto& [key, name] : hosts)
        names.push_back(name);
    return names;
}
