#pragma once

#include <string>
#include <vector>

// The computer names in the parsable output of `avahi-browse -p -t -k _workstation._tcp`:
// the service name of every "+" or "=" line, its \DDD escapes decoded and the trailing
// " [xx:xx:xx:xx:xx:xx]" of the workstation service removed; each name once, sorted.
std::vector<std::string> ParseAvahiWorkstations(const std::string& output);

// A service name of avahi-browse's parsable output with its \DDD (decimal) escapes decoded.
std::string UnescapeAvahiName(const std::string& text);
