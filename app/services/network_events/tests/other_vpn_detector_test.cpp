/*
 * Checks the detector at three levels: the name rule by table, classify over whole lists, and
 * detect() with scripted sources on a virtual executor. The scripted sources succeed, fail through
 * their future or throw outright, so each failure route is covered without touching the machine.
 * Only the last test reads real interfaces, and it is skipped where they cannot be listed.
 */
#include "app/services/network_events/other_vpn_detector.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

TEST(OtherVpnDetectorTest, AdapterNamesOfOtherVpns) {
  struct Case {
    const char* name;
    bool vpn;
  };
  // Product marks match inside longer words and in any case, so "OpenVPN" counts although its
  // "vpn" is joined to other letters. The bare word needs free ends: brackets, blanks and hyphens
  // leave it free, while letters, digits and "_" do not.
  const Case cases[] = {
      {"Wintun Userspace Tunnel", true},
      {"TAP-Windows Adapter V9", true},
      {"tap-windows6", true},
      {"WireGuard Tunnel #2", true},
      {"OpenVPN Data Channel Offload", true},
      {"tailscale0", true},
      {"NordLynx", true},
      {"NORDLYNX", true},
      {"vpn", true},
      {"Corporate VPN", true},
      {"vpn-home", true},
      {"(vpn)", true},
      {"VPN_0", false},  // joined by "_" to more of a word
      {"vpnclient", false},
      {"myvpn", false},
      {"vpn2", false},
      {"eth0", false},
      {"Wi-Fi", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OtherVpnDetector::isVpnAdapterName(c.name), c.vpn) << c.name;
  }
}

TEST(OtherVpnDetectorTest, AnyOneNameDecides) {
  // The matching name stands last, so the search must go past names that do not match.
  EXPECT_EQ(OtherVpnDetector::classify({"eth0", "lo", "tailscale0"}), OtherVpnDetection::transportVpn());
  EXPECT_EQ(OtherVpnDetector::classify({"eth0", "lo", "wlan0"}), OtherVpnDetection::none());
  EXPECT_EQ(OtherVpnDetector::classify({}), OtherVpnDetection::none());
}

TEST(OtherVpnDetectionTest, TheKindIsSentOnlyWhenDetected) {
  // Compares the serialized text, so the absence of "kind" when nothing is detected is checked as
  // well.
  EXPECT_EQ(OtherVpnDetection::transportVpn().toJson().dump(), R"({"detected":true,"kind":"transport_vpn"})");
  EXPECT_EQ(OtherVpnDetection::none().toJson().dump(), R"({"detected":false})");
}

class OtherVpnDetectTest : public ::testing::Test {
 protected:
  // Runs one detection to its end. The detector is a temporary that is gone before the executor
  // runs, so this also checks that the task keeps its own sources.
  OtherVpnDetection detectWith(OtherVpnDetector::Sources sources) {
    async::Future<OtherVpnDetection> f = OtherVpnDetector(std::move(sources)).detect();
    executor.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    EXPECT_FALSE(f.hasError());
    return f.isReady() && !f.hasError() ? f.value() : OtherVpnDetection{true, "unfinished"};
  }

  // Captures by value, as the returned function is called after this one has returned.
  static std::function<async::Future<bool>()> tunnel(bool up) {
    return [up] { return async::makeReadyFuture(up); };
  }
  static std::function<async::Future<std::vector<std::string>>()> names(std::vector<std::string> list) {
    return [list] { return async::makeReadyFuture(list); };
  }

  // Declared before the executor, which is constructed with it.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
};

// The two sources fail differently: without an answer about the own tunnel the names still decide,
// so tailscale0 is detected, while without names there is nothing to judge and the answer is none.
// With the own tunnel up, even names that would match are ignored.
TEST_F(OtherVpnDetectTest, TheOwnTunnelAndFailuresAnswerNotDetected) {
  struct Case {
    const char* what;
    OtherVpnDetector::Sources sources;
    OtherVpnDetection expected;
  };
  const auto failingList = [] {
    return async::makeFailedFuture<std::vector<std::string>>(std::make_exception_ptr(std::runtime_error("no list")));
  };
  const auto failingTunnel = [] {
    return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no state")));
  };
  const Case cases[] = {
      {"another adapter", {tunnel(false), names({"eth0", "wg0 WireGuard"})}, OtherVpnDetection::transportVpn()},
      {"our own tunnel up", {tunnel(true), names({"eth0", "Wintun Userspace Tunnel", "OpenVPN"})},
       OtherVpnDetection::none()},
      {"no own-tunnel query", {{}, names({"tailscale0"})}, OtherVpnDetection::transportVpn()},
      {"own-tunnel query fails", {failingTunnel, names({"tailscale0"})}, OtherVpnDetection::transportVpn()},
      {"listing fails", {tunnel(false), failingList}, OtherVpnDetection::none()},
      {"listing throws", {tunnel(false), [] () -> async::Future<std::vector<std::string>> {
                            // Thrown by the call itself, before there is a future to carry the
                            // error.
                            throw std::runtime_error("no interfaces");
                          }},
       OtherVpnDetection::none()},
  };
  for (const Case& c : cases) EXPECT_EQ(detectWith(c.sources), c.expected) << c.what;
}

TEST_F(OtherVpnDetectTest, TheSystemListingLeavesLoopbackOut) {
  async::Future<std::vector<std::string>> f = OtherVpnDetector::systemInterfaceNames();
  executor.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  // A system that refuses the listing is a property of the machine, not a failed check.
  if (f.hasError()) GTEST_SKIP() << "this machine cannot list its interfaces: " << async::describe(f.error());
  for (const std::string& name : f.value()) EXPECT_NE(name, "lo");
}

}  // namespace
}  // namespace korvel::app
