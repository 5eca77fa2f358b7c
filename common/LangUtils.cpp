/*
 * Determines the interface language and looks texts up through gettext. GetLanguage reads the ini
 * file once and caches the answer; SetLanguage only writes the file, so a change takes effect
 * after ResetLanguage followed by another BindCatalogue. Until BindCatalogue has set a domain,
 * GetRes returns texts untranslated.
 */
#include "LangUtils.h"

#include "DriverTypes.h"
#include "StringUtils.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <libintl.h>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Guards gLanguage and gDomain. It is not recursive, so code that holds it must not call
// GetLanguage, ResetLanguage or GetRes.
std::mutex gMutex;
// No value means that the file has not been read since the start or the last ResetLanguage.
std::optional<std::string> gLanguage;
std::string gDomain;

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Reads key in section of an ini file (names compare case-insensitively).
std::optional<std::string> readIniValue(const std::string& path, const std::string& section, const std::string& key)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::string line, current;
    while (std::getline(in, line)) {
        // Also removes the CR that getline leaves at the end of a CR LF line.
        line = trimmed(line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = LowerAscii(trimmed(line.substr(1, line.size() - 2)));
        } else if (current == LowerAscii(section)) {
            // Splits at the first equals sign, so the value itself may contain more of them.
            const size_t eq = line.find('=');
            if (eq != std::string::npos && LowerAscii(trimmed(line.substr(0, eq))) == LowerAscii(key))
                return trimmed(line.substr(eq + 1));
        }
    }
    return std::nullopt;
}

// Sets key in section, keeping the rest of the file.
bool writeIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value)
{
    std::vector<std::string> lines;
    {
        // The block closes the input before the same path is opened for writing below.
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            // Lines are written back with CR LF, so a CR kept here would be doubled.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    const std::string entry = key + "=" + value;
    bool inSection = false, written = false;
    // Where a missing key will be inserted. With the lines [Locale], Other=1, [X] the search stops
    // at index 2 and the new entry goes in front of [X]; when the section is the last one, it goes
    // to the end of the file.
    size_t sectionEnd = lines.size();
    for (size_t i = 0; i < lines.size() && !written; ++i) {
        const std::string t = trimmed(lines[i]);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            if (inSection) {
                sectionEnd = i;
                break;
            }
            inSection = LowerAscii(trimmed(t.substr(1, t.size() - 2))) == LowerAscii(section);
            if (inSection)
                sectionEnd = lines.size();
        } else if (inSection) {
            const size_t eq = t.find('=');
            if (eq != std::string::npos && LowerAscii(trimmed(t.substr(0, eq))) == LowerAscii(key)) {
                lines[i] = entry;
                written = true;
            }
        }
    }
    if (!written) {
        // inSection is still true after the break above, so this covers a section in the middle as
        // well as one at the end; otherwise the section does not exist and is appended with its
        // header.
        if (inSection || sectionEnd < lines.size()) {
            lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
        } else {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }
    std::ofstream out(path, std::ios::trunc);
    for (const auto& l : lines)
        out << l << "\r\n";
    return static_cast<bool>(out);
}

std::string executableFolder()
{
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return ".";
        // readlink cuts a long path without an error and adds no terminating zero. A result that
        // fills the buffer may therefore be cut, so the buffer is doubled and the call repeated.
        if (static_cast<size_t>(n) < buf.size()) {
            std::string path(buf.data(), static_cast<size_t>(n));
            const size_t slash = path.rfind('/');
            return slash == std::string::npos ? "." : path.substr(0, slash);
        }
        buf.resize(buf.size() * 2);
    }
}

// gettext ignores LANGUAGE under the "C" locale; C.UTF-8 is always there.
void selectMessagesLanguage(const std::string& lang)
{
    // With a null locale setlocale only reports the current setting. A locale that is already
    // something other than C or POSIX is kept.
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    if (!current || std::string(current) == "C" || std::string(current) == "POSIX")
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    ::setenv("LANGUAGE", lang == "EN" ? "en" : "ru", 1);
}

} // namespace

std::string GetLanguageParamsFileName() { return GetUserOrvanePath() + "/locale.ini"; }

std::string GetLanguage()
{
    std::lock_guard lock(gMutex);
    if (!gLanguage) {
        const auto value = readIniValue(GetLanguageParamsFileName(), "Locale", "Lang");
        // The comparison is exact: a missing file, a missing key or a value such as "en" in lower
        // case all give RU.
        gLanguage = (value && (*value == "RU" || *value == "EN")) ? *value : std::string("RU");
    }
    return *gLanguage;
}

void SetLanguage(const std::string& lang) { writeIniValue(GetLanguageParamsFileName(), "Locale", "Lang", lang); }

void ResetLanguage()
{
    std::lock_guard lock(gMutex);
    gLanguage.reset();
}

std::string CatalogueFolder()
{
    const std::string folder = executableFolder();
    struct stat info
    {};
    const std::string beside = folder + "/locale";
    // A "locale" folder beside the executable wins; otherwise the path fixed at compile time is
    // taken, relative to the executable's folder.
    if (::stat(beside.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return beside;
    return folder + "/" VM_LOCALE_FROM_BIN;
}

void BindCatalogue(const std::string& domain)
{
    // Fetched before the lock because GetLanguage takes the same mutex; the other order would
    // deadlock.
    const std::string lang = GetLanguage();
    std::lock_guard lock(gMutex);
    gDomain = domain;
    selectMessagesLanguage(lang);
    ::bindtextdomain(domain.c_str(), CatalogueFolder().c_str());
    ::bind_textdomain_codeset(domain.c_str(), "UTF-8");
    ::textdomain(domain.c_str()); // also drops translations cached for an earlier language
}

std::string GetRes(const char* text)
{
    // Copied under the lock so that the gettext lookup runs without holding it.
    std::string domain;
    {
        std::lock_guard lock(gMutex);
        domain = gDomain;
    }
    // For an empty key gettext returns the catalogue's header, so an empty text never gets that
    // far. A null text gives an empty string.
    if (domain.empty() || !text || !*text)
        return text ? text : "";
    // Returns the text itself when the catalogue has no translation for it.
    return ::dgettext(domain.c_str(), text);
}
