#pragma once

#include <string>
#include <vector>

// The hosts in the parsable, resolved output of `avahi-browse -a -r -p -t -k`: the host name of
// every "=" line (a name that resolves, such as "kassa-1.local"), whatever service it offers;
// each host once (names compare without regard to case), sorted.
std::vector<std::string> ParseAvahiHosts(const std::string& output);
