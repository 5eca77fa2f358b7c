#include "AvahiNames.h"

#include <algorithm>
#include <cctype>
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

// " [01:23:45:67:89:ab]" at the end of a workstation name.
std::string stripMacSuffix(const std::string& name)
{
    const size_t open = name.rfind(" [");
    if (open == std::string::npos || name.back() != ']')
        return name;
    const std::string mac = name.substr(open + 2, name.size() - open - 3);
    if (mac.size() != 17)
        return name;
    for (size_t i = 0; i < mac.size(); ++i) {
        const bool ok = (i % 3 == 2) ? mac[i] == ':' : std::isxdigit(static_cast<unsigned char>(mac[i])) != 0;
        if (!ok)
            return name;
    }
    return name.substr(0, open);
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

std::vector<std::string> ParseAvahiWorkstations(const std::string& output)
{
    std::vector<std::string> names;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto fields = splitFields(line);
        if (fields.size() < 4 || (fields[0] != "+" && fields[0] != "="))
            continue;
        const std::string name = stripMacSuffix(UnescapeAvahiName(fields[3]));
        if (!name.empty())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
