/*
 * Tests the simulated DNS host from both of its sides. Settings go in through the DnsPort, as a
 * caller would make them, and the SimDns facet of the same host shows the outcome: the servers in
 * effect, the recorded calls and the flushes. The facet also sets the scene by adding and removing
 * interfaces, making calls fail or taking functions away. Time comes from a virtual clock that
 * moves when a test advances it, so recorded times can be compared exactly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/win/dns/sim_dns.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {
namespace {

using namespace std::chrono_literals;
using Servers = std::vector<std::string>;

constexpr InterfaceLuid kWifi{0x0047'0000'0300'0000};
constexpr InterfaceLuid kTunnel{0x0006'0000'0100'0000};
constexpr InterfaceLuid kGone{0x0006'0000'0900'0000};

// Flags the server list alone, so domain and search list stay as they are. An empty text takes the
// interface back to its automatic servers.
InterfaceDnsSettings nameServers(std::string servers) {
  return InterfaceDnsSettings{.flags = kDnsSettingNameServer, .nameServer = std::move(servers)};
}

class SimDnsTest : public ::testing::Test {
 protected:
  // The two interfaces differ on purpose: one has an automatic server and a domain to fall back
  // on, the other starts with nothing. kGone is left out, so it is unknown unless a test makes it
  // known.
  SimDnsTest() {
    dns.addInterface(kWifi, {.automaticServers = {"192.168.1.1"}, .domain = "home.arpa"});
    dns.addInterface(kTunnel);
  }

  // For interfaces that must be known: a failed read is reported here, and the caller then gets
  // default settings.
  InterfaceDnsSettings read(InterfaceLuid luid) {
    InterfaceDnsSettings out;
    EXPECT_EQ(port->getInterfaceDnsSettings(luid, out), 0u);
    return out;
  }

  // The order matters: the host is built on the clock, and dns and port both come from the host.
  // They share its state, so a change made through port can be seen through dns.
  time::VirtualClock clock;
  sim::SimHost host{clock};
  sim::SimDns& dns = host.facet<sim::SimDns>();
  std::unique_ptr<DnsPort> port = makeSimDnsPort(host);
};

TEST_F(SimDnsTest, StaticListReplacesTheAutomaticServersUntilSetBackToAutomatic) {
  // The port reports the static list alone, so automatic servers read as an empty text while
  // effectiveServers still names them.
  EXPECT_EQ(read(kWifi).nameServer, "") << "automatic";
  EXPECT_EQ(dns.effectiveServers(kWifi), (Servers{"192.168.1.1"}));

  ASSERT_EQ(port->setInterfaceDnsSettings(kWifi, nameServers("8.8.8.8,77.88.8.8")), 0u);
  EXPECT_EQ(read(kWifi).nameServer, "8.8.8.8,77.88.8.8");
  EXPECT_EQ(dns.effectiveServers(kWifi), (Servers{"8.8.8.8", "77.88.8.8"}));
  EXPECT_EQ(read(kWifi).domain, "home.arpa") << "only the flagged member changes";

  // Blanks separate servers as commas do.
  ASSERT_EQ(port->setInterfaceDnsSettings(kWifi, nameServers("1.1.1.1 1.0.0.1")), 0u);
  EXPECT_EQ(read(kWifi).nameServer, "1.1.1.1,1.0.0.1");

  ASSERT_EQ(port->setInterfaceDnsSettings(kWifi, nameServers("")), 0u);
  EXPECT_EQ(read(kWifi).nameServer, "");
  EXPECT_EQ(dns.effectiveServers(kWifi), (Servers{"192.168.1.1"}));
  // The static list is gone, not merely empty, which is why the automatic server counts again.
  EXPECT_FALSE(dns.interfaceSettings(kWifi)->staticServers);
}

TEST_F(SimDnsTest, DomainAndSearchListSetTogetherAndClearWithEmptyTexts) {
  const InterfaceDnsSettings suffixes{.flags = kDnsSettingDomain | kDnsSettingSearchList,
                                      .domain = "corp.example",
                                      .searchList = "corp.example,lab.example"};
  ASSERT_EQ(port->setInterfaceDnsSettings(kTunnel, suffixes), 0u);
  auto now = read(kTunnel);
  EXPECT_EQ(now.domain, "corp.example");
  EXPECT_EQ(now.searchList, "corp.example,lab.example");
  EXPECT_EQ(now.nameServer, "") << "name servers untouched";

  // The flags are set and the texts left empty, which clears both. Without the flags the call
  // would leave them as they are.
  ASSERT_EQ(port->setInterfaceDnsSettings(kTunnel, {.flags = kDnsSettingDomain | kDnsSettingSearchList}), 0u);
  now = read(kTunnel);
  EXPECT_EQ(now.domain, "");
  EXPECT_EQ(now.searchList, "");
}

TEST_F(SimDnsTest, RefusedCallsChangeNothing) {
  // A static list different from both the automatic server and the lists tried below, so that an
  // applied change or a fall back to automatic would show.
  ASSERT_EQ(port->setInterfaceDnsSettings(kWifi, nameServers("9.9.9.9")), 0u);
  struct Case {
    const char* what;
    InterfaceLuid luid;
    InterfaceDnsSettings settings;
    std::uint32_t result;
  };
  const std::uint32_t invalid = code(Win32Error::invalidParameter);
  // The servers in this record are valid, so the version alone must cause the refusal.
  auto versioned = nameServers("8.8.8.8");
  versioned.version = 2;
  // The first case pairs a valid address with a host name: the list is refused as a whole, and the
  // valid half is not applied. The flag case likewise joins a known flag with an unknown one.
  const std::vector<Case> cases{
      {"a host name", kWifi, nameServers("8.8.8.8,dns.google"), invalid},
      {"an IPv6 server", kWifi, nameServers("2001:4860:4860::8888"), invalid},
      {"another record version", kWifi, versioned, invalid},
      {"an unknown flag", kWifi, {.flags = kDnsSettingNameServer | 0x0001, .nameServer = "8.8.8.8"}, invalid},
      {"no such interface", kGone, nameServers(""), code(Win32Error::notFound)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(port->setInterfaceDnsSettings(c.luid, c.settings), c.result) << c.what;
    EXPECT_EQ(dns.effectiveServers(kWifi), (Servers{"9.9.9.9"})) << c.what;
  }
  InterfaceDnsSettings out;
  EXPECT_EQ(port->getInterfaceDnsSettings(kGone, out), code(Win32Error::notFound));

  dns.failSet(kWifi, code(Win32Error::accessDenied));
  EXPECT_EQ(port->setInterfaceDnsSettings(kWifi, nameServers("")), code(Win32Error::accessDenied));
  EXPECT_EQ(dns.effectiveServers(kWifi), (Servers{"9.9.9.9"}));
  EXPECT_EQ(port->setInterfaceDnsSettings(kTunnel, nameServers("10.0.0.1")), 0u) << "other interfaces unaffected";
  dns.clearFailures();
  EXPECT_EQ(port->setInterfaceDnsSettings(kWifi, nameServers("")), 0u);

  // A vanished interface is no interface.
  dns.removeInterface(kTunnel);
  EXPECT_EQ(port->setInterfaceDnsSettings(kTunnel, nameServers("")), code(Win32Error::notFound));
}

TEST_F(SimDnsTest, BesideAnotherIpHelperItsInterfacesAreKnownWhileItReportsThem) {
  bool reported = true;
  // The predicate decides which interfaces exist beyond those added by hand. It reads reported by
  // reference, so changing the variable later changes the answer.
  dns.followInterfaces([&](InterfaceLuid luid) { return luid == kGone && reported; });
  ASSERT_EQ(port->setInterfaceDnsSettings(kGone, nameServers("10.203.0.1")), 0u);
  EXPECT_EQ(dns.effectiveServers(kGone), (Servers{"10.203.0.1"}));
  EXPECT_EQ(read(kGone).nameServer, "10.203.0.1");
  // The neighbouring value is neither added nor reported, so it stays unknown.
  EXPECT_EQ(port->setInterfaceDnsSettings(kGone + 1, nameServers("")), code(Win32Error::notFound));
  // Settings made are kept; a removed interface must be reported again to be known.
  dns.removeInterface(kGone);
  // Once the predicate stops reporting it and its entry is removed, nothing vouches for the
  // interface any more.
  reported = false;
  EXPECT_EQ(port->setInterfaceDnsSettings(kGone, nameServers("")), code(Win32Error::notFound));
}

TEST_F(SimDnsTest, MissingFunctionsAnswerProcNotFound) {
  EXPECT_TRUE(port->lookUp(DnsFunction::setInterfaceDnsSettings));
  // Each function is switched off by itself: the getter can still be looked up after the setter
  // has gone.
  dns.setAvailable(DnsFunction::setInterfaceDnsSettings, false);
  EXPECT_FALSE(port->lookUp(DnsFunction::setInterfaceDnsSettings));
  EXPECT_TRUE(port->lookUp(DnsFunction::getInterfaceDnsSettings));
  EXPECT_EQ(port->setInterfaceDnsSettings(kWifi, nameServers("8.8.8.8")), code(Win32Error::procNotFound));
  EXPECT_EQ(dns.effectiveServers(kWifi), (Servers{"192.168.1.1"}));
  // A call to a missing function leaves no record. This differs from a refused call, which is
  // recorded with its error, as the next test shows.
  EXPECT_TRUE(dns.setCalls().empty()) << "the system never got the call";

  dns.setAvailable(DnsFunction::getInterfaceDnsSettings, false);
  InterfaceDnsSettings out;
  EXPECT_EQ(port->getInterfaceDnsSettings(kWifi, out), code(Win32Error::procNotFound));

  dns.setAvailable(DnsFunction::flushResolverCache, false);
  EXPECT_FALSE(port->lookUp(DnsFunction::flushResolverCache));
  EXPECT_FALSE(port->flushResolverCache());
  EXPECT_TRUE(dns.flushes().empty());
}

TEST_F(SimDnsTest, CallsAndFlushesAreKeptWithTheirVirtualTime) {
  const auto start = clock.now();
  ASSERT_EQ(port->setInterfaceDnsSettings(kTunnel, nameServers("10.8.0.1")), 0u);
  clock.advance(250ms);
  EXPECT_TRUE(port->flushResolverCache());
  clock.advance(1s);
  // The clock stands at start + 1250 ms here (250 ms and then 1 s), and the two flushes that
  // follow happen at that same moment.
  EXPECT_EQ(port->setInterfaceDnsSettings(kGone, nameServers("")), code(Win32Error::notFound));
  dns.failFlush();
  EXPECT_FALSE(port->flushResolverCache());
  dns.clearFailures();
  EXPECT_TRUE(port->flushResolverCache());

  const auto calls = dns.setCalls();
  // Both set calls are kept, the refused one with its result.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].at, start);
  EXPECT_EQ(calls[0].interface, kTunnel);
  EXPECT_EQ(calls[0].settings, nameServers("10.8.0.1"));
  EXPECT_EQ(calls[0].result, 0u);
  EXPECT_EQ(calls[1].at, start + 1250ms);
  EXPECT_EQ(calls[1].result, code(Win32Error::notFound));
  // Three flushes were asked for and two are listed: the one that failed is not kept.
  EXPECT_EQ(dns.flushes(), (std::vector<time::MonoTime>{start + 250ms, start + 1250ms}));
}

}  // namespace
}  // namespace korvel::platform::win
