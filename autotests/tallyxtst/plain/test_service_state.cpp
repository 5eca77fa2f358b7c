// The service state from systemd's answer, and the computer names from avahi-browse.
#include "AvahiNames.h"
#include "ServiceState.h"

#include <gtest/gtest.h>

TEST(ServiceState, FromSystemctlShow)
{
    struct Case
    {
        const char* output;
        bool installed;
        int status;
    };
    const Case cases[] = {
        {"LoadState=loaded\nActiveState=active\nSubState=running\n", true, ssRunning},
        {"LoadState=loaded\nActiveState=inactive\nSubState=dead\n", true, ssStopped},
        {"LoadState=loaded\nActiveState=failed\nSubState=failed\n", true, ssStopped},
        {"LoadState=loaded\nActiveState=activating\nSubState=start\n", true, ssStartPending},
        {"LoadState=loaded\nActiveState=activating\nSubState=auto-restart\n", true, ssStopped},
        {"LoadState=loaded\nActiveState=deactivating\nSubState=stop\n", true, ssStopPending},
        {"LoadState=loaded\r\nActiveState=reloading\r\n", true, ssRunning},
        {"LoadState=not-found\nActiveState=inactive\nSubState=dead\n", false, ssStopped},
        {"LoadState=\n", false, ssStopped},
        {"", false, ssStopped},
        {"garbage without equals\n", false, ssStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const TServiceState state = ParseSystemdServiceState(c.output);
        EXPECT_EQ(state.installed, c.installed);
        EXPECT_EQ(state.status, c.status);
    }
}

TEST(ServiceState, UnitNames)
{
    EXPECT_TRUE(IsValidServiceName("Ferrule"));
    EXPECT_TRUE(IsValidServiceName("getty@tty1.service"));
    for (const char* bad : {"", "-H", "--host=x", "a b", "a;b", "a/b", "$(x)"})
        EXPECT_FALSE(IsValidServiceName(bad)) << bad;
    EXPECT_FALSE(IsValidServiceName(std::string(256, 'a')));
    EXPECT_EQ(ServiceUnitName("Ferrule"), "Ferrule.service");
    EXPECT_EQ(ServiceUnitName("ssh.service"), "ssh.service");
    EXPECT_EQ(ServiceUnitName("a.socket"), "a.socket");
}

TEST(AvahiNames, WorkstationNamesFromParsableOutput)
{
    const std::string output =
        "+;eth0;IPv6;kassa-1 [00:11:22:33:44:55];_workstation._tcp;local\n"
        "+;eth0;IPv4;kassa-1 [00:11:22:33:44:55];_workstation._tcp;local\n"
        "+;wlan0;IPv4;Office\\032PC\\0592 [aa:bb:cc:dd:ee:ff];_workstation._tcp;local\n"
        "-;eth0;IPv4;gone [00:11:22:33:44:66];_workstation._tcp;local\n"
        "=;eth0;IPv4;server [01:02:03:04:05:06];_workstation._tcp;local;server.local;10.0.0.2;9;\n"
        "+;eth0;IPv4;odd [not a mac];_workstation._tcp;local\n"
        "Failed to create client object: Daemon not running\n"
        "+;short\n";
    const std::vector<std::string> expected = {"Office PC;2", "kassa-1", "odd [not a mac]", "server"};
    EXPECT_EQ(ParseAvahiWorkstations(output), expected);
    EXPECT_TRUE(ParseAvahiWorkstations("").empty());
}

TEST(AvahiNames, Unescape)
{
    EXPECT_EQ(UnescapeAvahiName("a\\032b"), "a b");
    EXPECT_EQ(UnescapeAvahiName("a\\.b\\\\c"), "a.b\\c");
    EXPECT_EQ(UnescapeAvahiName("end\\03"), "end\\03");
    EXPECT_EQ(UnescapeAvahiName("\\000x"), "\\000x");
}
