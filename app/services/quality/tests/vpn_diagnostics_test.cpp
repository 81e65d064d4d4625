// The attempt diagnostics' pure parts: attempt ids, the outcome of a start, the report's body
// and the network label of interface names.

#include "app/services/quality/diagnostics/vpn_diagnostics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

// Two hundred ids are drawn so that the format checks meet many random values and a repeated id
// would show up in the set.
TEST(VpnDiagnosticsTest, AttemptIdsAreLowerCaseVersionFourUuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = VpnDiagnostics::newAttemptId();
    // A wrong length ends the test here, because the fixed positions read below would lie outside
    // a shorter string.
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[at], '-') << id;
    // With groups of 8-4-4-4-12 digits, index 14 is the first digit of the third group (8 + 1 + 4
    // + 1), which holds the UUID version.
    EXPECT_EQ(id[14], '4') << id;
    // Index 19 opens the fourth group. Its top two bits are the variant and must be 10, which
    // leaves the hex digits 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    for (char c : id) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

// A start that worked has to yield nothing from both entry points: no outcome from classify and no
// report from buildReport, so there is no body that could be sent for it.
TEST(VpnDiagnosticsTest, OnlyAFailedStartHasAnOutcome) {
  EXPECT_EQ(VpnDiagnostics::classify(VpnBridgeOutcome::errored, {}), VpnConnectOutcome::error);
  EXPECT_EQ(VpnDiagnostics::classify(VpnBridgeOutcome::timedOut, {}), VpnConnectOutcome::noHandshake);
  EXPECT_EQ(VpnDiagnostics::classify(VpnBridgeOutcome::started, {}), std::nullopt);
  EXPECT_FALSE(VpnDiagnostics::buildReport({.outcome = VpnBridgeOutcome::started}).has_value());
}

// The keys are compared as a vector, so a missing, added or moved key fails the test. The input
// sets no byte counters, and rx_bytes still has to appear, as 0.
TEST(VpnDiagnosticsTest, TheReportBodyKeepsItsKeysInOrder) {
  const auto report = VpnDiagnostics::buildReport({.attemptId = "a-1",
                                                   .outcome = VpnBridgeOutcome::timedOut,
                                                   .clientVersion = "2.4.0+118",
                                                   .elapsed = std::chrono::milliseconds(2900),
                                                   .port = 443,
                                                   .errorText = "handshake timed out",
                                                   .networkType = "wifi",
                                                   .protocol = "korvel-draxo",
                                                   .serviceId = "123"});
  // The report is an optional and is dereferenced next, so an empty one must stop the test.
  ASSERT_TRUE(report);
  const json::Json body = report->toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"service_id", "protocol", "attempt_id", "outcome", "endpoint_port",
                                            "rx_bytes", "tx_bytes", "duration_sec", "network_type", "platform",
                                            "client_version", "error_text"}));
  EXPECT_EQ(body["service_id"], 123) << "a decimal id is a number";
  EXPECT_EQ(body["outcome"], "no_handshake");
  EXPECT_EQ(body["endpoint_port"], 443);
  EXPECT_EQ(body["rx_bytes"], 0);
  // 2900 ms is cut down to 2, not rounded up to 3.
  EXPECT_EQ(body["duration_sec"], 2) << "whole seconds";
  EXPECT_EQ(body["network_type"], "wifi");
  EXPECT_EQ(body["platform"], "windows");
  EXPECT_EQ(body["client_version"], "2.4.0+118");
  EXPECT_EQ(body["error_text"], "handshake timed out");
}

TEST(VpnDiagnosticsTest, TheReportBodyOfAnErrorWithoutDetails) {
  const auto report = VpnDiagnostics::buildReport(
      {.attemptId = "a-2", .outcome = VpnBridgeOutcome::errored, .errorText = "", .serviceId = "a7"});
  ASSERT_TRUE(report);
  const json::Json body = report->toJson();
  EXPECT_EQ(body["service_id"], "a7") << "an id with a letter stays text";
  EXPECT_EQ(body["outcome"], "error");
  // An unset client version keeps its key with a null value, and an unset network type reads
  // "unknown".
  EXPECT_TRUE(body["client_version"].is_null());
  EXPECT_FALSE(body.contains("error_text")) << "an empty detail is left out";
  EXPECT_EQ(body["network_type"], "unknown");
  // Twenty nines exceed even the unsigned 64-bit maximum of 18446744073709551615, so a numeric
  // conversion would lose the id.
  EXPECT_EQ(VpnDiagnosticsReport{.serviceId = "99999999999999999999"}.toJson()["service_id"], "99999999999999999999")
      << "an id past the integer range stays text";
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// use only letters, digits and underscores.
struct NamesCase {
  const char* name;
  std::vector<std::string> interfaces;
  std::string label;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure in
  // place of its raw bytes.
  friend void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }
};

class NetworkLabelTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NetworkLabelTest, ClassifiesInterfaceNames) {
  EXPECT_EQ(VpnDiagnostics::classifyNetworkType(GetParam().interfaces), GetParam().label);
}

// Together the rows fix a precedence that does not depend on list order: wifi over cellular over
// ethernet. {"Ethernet 2", "Wi-Fi"} gives wifi although ethernet comes first. Tunnel names are
// ruled out before the words in them count, so "tun-ethernet" gives unknown.
INSTANTIATE_TEST_SUITE_P(
    Names, NetworkLabelTest,
    ::testing::Values(NamesCase{"ethernet_and_wifi", {"Ethernet 2", "Wi-Fi"}, "wifi"},
                      NamesCase{"ethernet_alone", {"Ethernet"}, "ethernet"},
                      NamesCase{"only_tunnels", {"wg0", "tun3", "utun1", "tap0", "ipsec0"}, "unknown"},
                      NamesCase{"linux_names", {"lo", "enp3s0", "wlan0"}, "wifi"},
                      NamesCase{"cellular_beats_ethernet", {"eth0", "wwan0"}, "cellular"},
                      NamesCase{"cellular_by_word", {"Mobile Cellular Adapter"}, "cellular"},
                      NamesCase{"wifi_beats_cellular", {"rmnet_data0", "WLAN"}, "wifi"},
                      NamesCase{"wireless_word", {"Wireless Network Connection"}, "wifi"},
                      NamesCase{"a_tunnel_named_like_ethernet_is_a_tunnel", {"tun-ethernet"}, "unknown"},
                      NamesCase{"nothing", {}, "unknown"},
                      NamesCase{"unknown_names", {"veth12", "br0", "docker0"}, "unknown"}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

// The answer depends on the machine running the test, so only membership in the label set is
// checked. The future must be ready on return, since no event loop runs here to complete it.
TEST(VpnDiagnosticsTest, TheMachinesLabelIsOneOfTheFour) {
  toolkit::async::Future<std::string> label = VpnDiagnostics::detectNetworkType();
  ASSERT_TRUE(label.isReady());
  EXPECT_TRUE(std::set<std::string>({"wifi", "cellular", "ethernet", "unknown"}).contains(label.value()));
}

}  // namespace
}  // namespace korvel::app
