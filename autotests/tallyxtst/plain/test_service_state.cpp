// The service state from systemd's answer, and the computer names from avahi-browse.
#include "AvahiNames.h"
#include "ServiceState.h"

#include <gtest/gtest.h>

// Literal strings are fed to functions that read systemctl's Key=Value output, screen and complete
// unit names, and collect host names from avahi-browse's semicolon-separated lines. The cases
// share no state, so their order does not matter, and no service or network is needed. Unreadable
// input has to end in a defined answer: not installed and stopped, or an empty list.
TEST(ServiceState, FromSystemctlShow)
{
    struct Case
    {
        const char* output;
        bool installed;
        int status;
    };
    // ActiveState alone does not settle the status: activating is a pending start with
    // SubState=start but stopped with auto-restart. An empty or absent LoadState means not
    // installed.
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
    // A leading dash would be read as an option by systemctl, so it is refused like spaces,
    // slashes and shell characters.
    for (const char* bad : {"", "-H", "--host=x", "a b", "a;b", "a/b", "$(x)"})
        EXPECT_FALSE(IsValidServiceName(bad)) << bad;
    // Plain letters are still refused at this size, so length is a rule of its own.
    EXPECT_FALSE(IsValidServiceName(std::string(256, 'a')));
    // The suffix is added only where the name has none; a.socket keeps its own.
    EXPECT_EQ(ServiceUnitName("Ferrule"), "Ferrule.service");
    EXPECT_EQ(ServiceUnitName("ssh.service"), "ssh.service");
    EXPECT_EQ(ServiceUnitName("a.socket"), "a.socket");
}

TEST(AvahiNames, EveryResolvedHostOnceWhateverItsService)
{
    // The host is the seventh field of a line starting with "=". Lines with "+" or "-", an empty
    // host or too few fields give nothing, and the semicolon inside the quoted text does no harm
    // because it comes after the host.
    const std::string output =
        "+;eth0;IPv4;kassa-1 [00:11:22:33:44:55];_workstation._tcp;local\n"
        "=;eth0;IPv6;kassa-1 [00:11:22:33:44:55];_workstation._tcp;local;kassa-1.local;fe80::1;9;\n"
        "=;eth0;IPv4;Office\\032PC;_smb._tcp;local;office-pc.local;10.0.0.7;445;\n"
        "=;eth0;IPv4;Printer;_ipp._tcp;local;printer.local;10.0.0.9;631;\"txtvers=1\" \"a;b\"\r\n"
        "=;wlan0;IPv4;SSH on kassa-1;_ssh._tcp;local;Kassa-1.local;10.0.0.5;22;\n"
        "=;eth0;IPv4;kassa-1 [00:11:22:33:44:55];_workstation._tcp;local;kassa-1.local;10.0.0.5;9;\n"
        "-;eth0;IPv4;gone;_ssh._tcp;local\n"
        "=;eth0;IPv4;no host;_ssh._tcp;local;;10.0.0.8;22;\n"
        "=;eth0;IPv4;cut short;_ssh._tcp;local\n"
        "Failed to resolve service 'x' of type '_ssh._tcp' in domain 'local': Timeout reached\n"
        "=;short\n";
    // kassa-1.local is resolved three times, once as Kassa-1.local, and has to come out once.
    const std::vector<std::string> expected = {"kassa-1.local", "office-pc.local", "printer.local"};
    EXPECT_EQ(ParseAvahiHosts(output), expected);
    EXPECT_TRUE(ParseAvahiHosts("").empty());
}
