/*
 * Translates between systemd's view of a unit and numeric service states, and prepares names for
 * systemctl. Property lines are first gathered into a map, then LoadState decides whether the unit
 * exists, and only then do ActiveState and SubState give its status. The name helpers are
 * independent of each other: ServiceUnitName does not validate what it is given.
 */
#include "ServiceState.h"

#include <map>
#include <sstream>

namespace {

std::map<std::string, std::string> parseProperties(const std::string& output)
{
    std::map<std::string, std::string> values;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first '=' splits, so "A=b=c" gives A the value "b=c". Lines without a key are
        // skipped, and a repeated key keeps its first value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return values;
}

int statusOfActiveState(const std::string& active, const std::string& sub)
{
    if (active == "active" || active == "reloading" || active == "refreshing")
        return ssRunning;
    // In auto-restart the unit is waiting for its next start after having exited, so it counts as
    // stopped.
    if (active == "activating")
        return sub == "auto-restart" ? ssStopped : ssStartPending;
    if (active == "deactivating")
        return ssStopPending;
    return ssStopped; // inactive, failed, maintenance, unknown
}

} // namespace

TServiceState ParseSystemdServiceState(const std::string& output)
{
    const auto values = parseProperties(output);
    TServiceState state;
    const auto load = values.find("LoadState");
    if (load == values.end() || load->second.empty() || load->second == "not-found")
        return state;
    state.installed = true;
    const auto active = values.find("ActiveState");
    const auto sub = values.find("SubState");
    // A missing property is passed as empty text, which ends as stopped while the unit still
    // counts as installed.
    state.status = statusOfActiveState(active == values.end() ? std::string() : active->second,
                                       sub == values.end() ? std::string() : sub->second);
    return state;
}

bool IsValidServiceName(const std::string& name)
{
    // A leading '-' would make systemctl read the name as an option.
    if (name.empty() || name.size() > 255 || name[0] == '-')
        return false;
    for (const char c : name) {
        // Explicit ASCII ranges keep the result independent of the locale; blanks, slashes and
        // non-ASCII bytes fail.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                        c == '_' || c == '.' || c == '@' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string ServiceUnitName(const std::string& name)
{
    static const char* const kSuffixes[] = {".service", ".socket", ".target", ".timer", ".path", ".mount"};
    for (const char* suffix : kSuffixes) {
        const std::string s(suffix);
        // A dot alone is no suffix: "a.b" becomes "a.b.service", while "a.timer" stays. The size
        // test requires at least one character before the suffix.
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
            return name;
    }
    return name + ".service";
}
