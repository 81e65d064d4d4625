// The device report sent with the start of a check: the keys its JSON writes only when they
// are known, and the stamp of a network measurement on virtual time.

#include "app/features/autofix/controller/autofix_device_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/time/iso8601.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

// Two sides of one report are pinned down here. Full and sparse reports are dumped against literal
// JSON, which checks both the values and which keys may appear. Then withNetwork() is run on
// reports with known old outcomes and probes, and the result shows what a measurement replaces,
// what it adds and what it must leave alone. The old data carries recognisable values, so a mix-up
// of old and fresh shows in the comparison.
json::Json js(const char* text) { return json::Json::parse(text); }

const time::WallTime kAt = time::WallTime{} + std::chrono::seconds(1767225600);  // 2026-01-01T00:00:00Z

// An earlier failed attempt: never connected, stamped with the fixed kAt. Its traffic stays unset,
// so the JSON of such an outcome has no key for it.
AutofixProtocolOutcome outcome(std::string protocol, std::string reason = "timeout") {
  return {.protocol = std::move(protocol), .connected = false, .reason = std::move(reason), .at = kAt};
}

TEST(AutofixDeviceReportTest, TheJsonLeavesOutWhatIsNotKnown) {
  // Even an empty report writes these four keys: an unknown app version becomes null and no
  // outcomes become an empty array. The expected text is parsed and dumped again, so its spacing
  // does not matter.
  EXPECT_EQ(AutofixDeviceReport{}.toJson().dump(),
            js(R"({"platform":"windows","app_version":null,"network_type":"unknown","protocols":[]})").dump());

  AutofixDeviceReport full{.appVersion = "1.4.0+12", .networkType = "ethernet", .deviceId = "d-1",
                           .currentProtocol = "wireguard"};
  full.measuredAt = kAt;
  full.protocols = {outcome("wireguard")};
  full.directInternet = true;
  full.tunnelInternet = false;
  // The failed probe has a round trip of 0, and the expected JSON has no rtt_ms for it, so a
  // reader cannot take it for an instant answer.
  full.probes = {{.region = "eu", .ok = true, .rttMs = 40}, {.region = "us", .ok = false, .rttMs = 0}};
  // dump() compares the key order too.
  EXPECT_EQ(full.toJson().dump(), js(R"({"platform":"windows","app_version":"1.4.0+12","network_type":"ethernet",
      "device_id":"d-1","current_protocol":"wireguard","measured_at":"2026-01-01T00:00:00.000Z",
      "protocols":[{"protocol":"wireguard","connected":false,"reason":"timeout","at":"2026-01-01T00:00:00.000Z"}],
      "direct_internet":true,"tunnel_internet":false,
      "probes":[{"region":"eu","ok":true,"rtt_ms":40},{"region":"us","ok":false}]})").dump());

  AutofixDeviceReport blanks{.appVersion = "1.4.0", .networkType = "wifi"};
  blanks.directInternet = false;
  const json::Json written = blanks.toJson();
  EXPECT_FALSE(written.contains("device_id"));
  EXPECT_FALSE(written.contains("current_protocol"));
  EXPECT_FALSE(written.contains("measured_at"));
  EXPECT_FALSE(written.contains("probes"));
  EXPECT_FALSE(written.contains("tunnel_internet"));
  // False and unset must stay apart: direct_internet was measured as false and is written, while
  // the tunnel was never measured and its key is absent.
  EXPECT_EQ(written["direct_internet"], false) << "a known false is written";
}

// The stamp on virtual time: each case moves the clock on, so a stale stamp shows.
class AutofixDeviceReportClockTest : public ::testing::Test {
 protected:
  // The order of these members matters: the executor is built on the clock and the scope on the
  // executor, and they are destroyed in reverse.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(AutofixDeviceReportClockTest, NoFactsLeaveTheReportAsItIs) {
  AutofixDeviceReport report{.appVersion = "1.4.0", .currentProtocol = "vless"};
  report.protocols = {outcome("vless")};
  EXPECT_EQ(report.withNetwork(std::nullopt), report);
}

TEST_F(AutofixDeviceReportClockTest, AMeasurementStampsTheReport) {
  // The two probes differ in region and time, so the result tells whether the report's own list
  // survived. It does when the facts bring no probes; otherwise the fresh list replaces it whole.
  const AutofixReachProbe ownProbe{.region = "old", .ok = true, .rttMs = 9};
  const AutofixReachProbe freshProbe{.region = "eu", .ok = true, .rttMs = 31};
  struct Case {
    const char* name;
    std::string currentProtocol;
    std::vector<AutofixProtocolOutcome> protocols;
    AutofixNetworkFacts facts;
    // An empty current protocol is filled from the first outcome, even when the tunnel worked. The
    // default protocol is used only for a dead tunnel with no outcomes.
    std::string reportedProtocol;
    // The outcomes after the stamp: protocol and reason ("tunnel_dead" is the fresh one).
    std::vector<std::pair<std::string, std::string>> outcomes;
    std::vector<AutofixReachProbe> probes;
  };
  // In the second case the current korvel-draxo is last in the list: its old timeout is dropped,
  // the fresh tunnel_dead goes to the front and wireguard moves behind it, so two outcomes stay
  // two.
  const std::vector<Case> cases{
      {"a dead tunnel replaces the first outcome's protocol", "",
       {outcome("wireguard"), outcome("korvel-draxo")}, {.tunnel = false, .direct = true},
       "wireguard", {{"wireguard", "tunnel_dead"}, {"korvel-draxo", "timeout"}}, {ownProbe}},
      {"a dead tunnel is put down to the current protocol", "korvel-draxo",
       {outcome("wireguard"), outcome("korvel-draxo")}, {.tunnel = false, .reach = {freshProbe}},
       "korvel-draxo", {{"korvel-draxo", "tunnel_dead"}, {"wireguard", "timeout"}}, {freshProbe}},
      {"a dead tunnel with nothing tried is the default protocol's", "", {}, {.tunnel = false},
       "korvel-draxo", {{"korvel-draxo", "tunnel_dead"}}, {ownProbe}},
      {"a tunnel that carried traffic keeps the outcomes", "", {outcome("wireguard")}, {.tunnel = true},
       "wireguard", {{"wireguard", "timeout"}}, {ownProbe}},
      {"no tunnel measured keeps the outcomes and no protocol is made up", "", {}, {.direct = true}, "", {}, {ownProbe}},
  };
  for (const Case& c : cases) {
    executor.advance(std::chrono::seconds(5));
    AutofixDeviceReport report{.appVersion = "1.4.0", .networkType = "wifi", .deviceId = "d-1",
                               .currentProtocol = c.currentProtocol};
    report.protocols = c.protocols;
    report.probes = {ownProbe};
    const AutofixDeviceReport stamped = report.withNetwork(c.facts);
    EXPECT_EQ(stamped.measuredAt, std::optional<time::WallTime>(clock.wallNow())) << c.name;
    EXPECT_EQ(stamped.currentProtocol, c.reportedProtocol) << c.name;
    std::vector<std::pair<std::string, std::string>> outcomes;
    for (const AutofixProtocolOutcome& o : stamped.protocols) outcomes.emplace_back(o.protocol, o.reason);
    EXPECT_EQ(outcomes, c.outcomes) << c.name;
    // The guard keeps front() off an empty list. It hides no missing outcome, since the comparison
    // above already fails then.
    if (!stamped.protocols.empty() && stamped.protocols.front().reason == "tunnel_dead") {
      const AutofixProtocolOutcome& dead = stamped.protocols.front();
      // A dead tunnel counts as connected without traffic, unlike the old outcomes, which never
      // connected.
      EXPECT_TRUE(dead.connected) << c.name;
      EXPECT_EQ(dead.traffic, std::optional<bool>(false)) << c.name;
      EXPECT_EQ(dead.detail, "") << c.name;
      EXPECT_EQ(dead.at, clock.wallNow()) << c.name;
    }
    EXPECT_EQ(stamped.directInternet, std::optional<bool>(c.facts.direct)) << c.name;
    // An unmeasured tunnel must stay unset here and not turn into false.
    EXPECT_EQ(stamped.tunnelInternet, c.facts.tunnel) << c.name;
    EXPECT_EQ(stamped.probes, c.probes) << c.name;
    EXPECT_EQ(stamped.appVersion, report.appVersion) << c.name;
    EXPECT_EQ(stamped.networkType, "wifi") << c.name;
    EXPECT_EQ(stamped.deviceId, "d-1") << c.name;
    EXPECT_EQ(stamped.toJson()["measured_at"], time::formatIso8601(clock.wallNow())) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
