// The network fingerprint: which interfaces and addresses count, and its text.

#include "app/services/network_events/draxo_network_fingerprint.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using Interface = DraxoNetworkFingerprint::Interface;
using toolkit::io::net::IpAddress;

// Each text must be an address IpAddress::parse accepts, because its result is taken without a
// check.
Interface nic(std::string name, std::initializer_list<const char*> addresses) {
  Interface out{std::move(name), {}};
  for (const char* text : addresses) out.addresses.push_back(IpAddress::parse(text).value());
  return out;
}

// One row of the table: the interfaces given to of() and the exact text it must return. The name
// is printed when the row fails, since all rows share one test.
struct FingerprintCase {
  const char* name;
  std::vector<Interface> interfaces;
  const char* fingerprint;
};

TEST(DraxoNetworkFingerprint, CountsThePhysicalNetworkOnly) {
  const FingerprintCase cases[] = {
      {"nothing listed", {}, ""},
      {"loopbacks and the tunnels' adapters are left out",
       {nic("lo", {"127.0.0.1"}), nic("lo0", {"127.0.0.1"}), nic("KorvelVPN DRAXO", {"10.0.0.1"}),
        nic("Wintun Userspace", {"10.0.0.2"}), nic("utun3", {"10.0.0.3"}), nic("tun0", {"10.0.0.4"}),
        nic("TAP-Windows Adapter", {"10.0.0.5"}), nic("ipsec0", {"10.0.0.6"}), nic("WG0", {"10.0.0.7"}),
        nic("eth0", {"192.168.1.20"})},
       "eth0=192.168.1.20"},
      {"a name that only begins like a loopback counts", {nic("local0", {"192.168.1.2"}), nic("lob", {"10.1.1.1"})},
       "lob=10.1.1.1;local0=192.168.1.2"},
      {"addresses distinct and sorted, entries sorted by their text",
       {nic("wlan0", {"10.1.2.3", "10.1.2.3", "10.0.0.9"}), nic("eth", {"2.2.2.2"}), nic("eth0", {"1.1.1.1"})},
       "eth0=1.1.1.1;eth=2.2.2.2;wlan0=10.0.0.9,10.1.2.3"},
      {"an IPv6 address counts by its first four groups",
       {nic("eth0", {"2001:db8:0:1:abcd::5", "2001:db8:0:1::9", "2001:0db8:00ff:0a00::1"})},
       "eth0=2001:db8:0:1,2001:db8:ff:a00"},
      {"the tunnel's own addresses are left out, and an interface left with none",
       {nic("eth0", {"10.203.0.2", "10.203.0.3", "198.18.0.5", "198.18.1.5"}),
        nic("eth1", {"fd20:203::2", "fd00:1414::1", "198.18.0.1"}), nic("eth2", {"fd20:204::1"})},
       "eth0=10.203.0.3,198.18.1.5;eth2=fd20:204:0:0"},
      {"one name listed twice is one entry", {nic("eth0", {"10.0.0.2"}), nic("eth0", {"10.0.0.1"})},
       "eth0=10.0.0.1,10.0.0.2"},
      {"an interface without addresses is left out", {nic("eth0", {}), nic("eth1", {"10.0.0.1"})}, "eth1=10.0.0.1"},
  };
  for (const FingerprintCase& c : cases) {
    EXPECT_EQ(DraxoNetworkFingerprint::of(c.interfaces), c.fingerprint) << c.name;
  }
}

class FingerprintReadTest : public testing::AppLoopTest {
 protected:
  // The reads below are given no executor, so the virtual one is made current for the whole test.
  async::Executor::Scope scope{executor};
};

TEST_F(FingerprintReadTest, AFailedOrSlowListingReadsAsNone) {
  // The failed listing must come back as a plain empty value; an error in the future would not
  // equal nullopt.
  auto failed = DraxoNetworkFingerprint::read(
      [] { return async::makeFailedFuture<std::vector<Interface>>(std::make_exception_ptr(async::StateError("no"))); });
  EXPECT_EQ(await(failed), std::nullopt);

  // Never completed, so only the read's own time limit can make the future ready.
  async::Completer<std::vector<Interface>> never(executor);
  auto slow = DraxoNetworkFingerprint::read([&] { return never.future(); });
  // Stopping 1 ms short and then stepping over it fixes the limit at exactly 1 s, in virtual time
  // and without waiting.
  executor.advance(999ms);
  EXPECT_FALSE(slow.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(slow.isReady());
  EXPECT_EQ(slow.value(), std::nullopt) << "bounded by 1 s";

  auto listed = DraxoNetworkFingerprint::read(
      [] { return async::makeReadyFuture(std::vector<Interface>{nic("eth0", {"192.168.1.20"})}); });
  EXPECT_EQ(await(listed), "eth0=192.168.1.20");
  // Checks that the failed listing was consumed and did not surface as an unhandled error.
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

// The machine's own interfaces: a fingerprint is read, and loopback is never part of it.
TEST_F(FingerprintReadTest, TheSystemsInterfacesReadThroughTheToolkit) {
  // The result depends on the machine, so only what must hold everywhere is checked. A machine
  // without a network still passes the first check, as an empty text is a value.
  const std::optional<std::string> fingerprint = await(DraxoNetworkFingerprint::read());
  ASSERT_TRUE(fingerprint.has_value());
  EXPECT_EQ(fingerprint->find("lo="), std::string::npos) << *fingerprint;
  EXPECT_EQ(fingerprint->find("127.0.0.1"), std::string::npos) << *fingerprint;
}

}  // namespace
}  // namespace korvel::app
