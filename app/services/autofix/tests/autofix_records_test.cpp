// Reading the fix records and writing the device report.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/autofix/autofix_device_report.h"
#include "app/services/autofix/autofix_records.h"

namespace korvel::app {
namespace {

json::Json js(const char* text) { return json::Json::parse(text); }

// The three readers get the same value but differ in strictness. A start and a state need a usable
// fix_id, where the number 7 passes and an empty text does not; an apply result asks for an object
// and nothing more.
TEST(AutofixRecordsTest, AFixNeedsItsIdAndFlagsNeedALiteralTrue) {
  struct Case {
    const char* value;
    bool started;
    bool state;
    bool applied;
  };
  const std::vector<Case> cases{
      {R"({"fix_id":"f-1","status":"diagnosing"})", true, true, true},
      {R"({"fix_id":7})", true, true, true},
      {R"({"fix_id":""})", false, false, true},
      {R"({"status":"done"})", false, false, true},
      {R"(["f-1"])", false, false, false},
      {R"(null)", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutofixStarted::fromJson(js(c.value)).has_value(), c.started) << c.value;
    EXPECT_EQ(AutofixState::fromJson(js(c.value)).has_value(), c.state) << c.value;
    EXPECT_EQ(AutofixApplyResult::fromJson(js(c.value)).has_value(), c.applied) << c.value;
  }
  // One odd member does not spoil the state: the number 42 is read as the text "42", the text
  // "true" leaves escalated false, and steps given as "x" become an empty list.
  const std::optional<AutofixState> state = AutofixState::fromJson(js(
      R"({"fix_id":"f-1","service_id":42,"status":"escalated","escalated":"true","needs_reason":true,"steps":"x","error":"no route"})"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->serviceId, "42");
  EXPECT_FALSE(state->escalated) << "a text is not true";
  EXPECT_TRUE(state->needsReason);
  EXPECT_EQ(state->steps, json::Json::array()) << "steps that are no list";
  EXPECT_EQ(state->error, std::optional<std::string>("no route"));
  // Holds although the escalated flag was read as false, so finished() does not depend on that
  // flag.
  EXPECT_TRUE(state->finished());
}

TEST(AutofixRecordsTest, TheDeviceReportLeavesOutWhatIsNotKnown) {
  AutofixDeviceReport bare;
  EXPECT_EQ(bare.toJson(), js(R"({"platform":"windows","protocols":[]})"));

  AutofixDeviceReport full{.appVersion = "1.4.0", .networkType = "ethernet", .deviceId = "d", .currentProtocol = "wireguard"};
  // 20454 days of 86400 s after the epoch, which is midnight UTC on 2026-01-01; the milliseconds
  // are written even when zero.
  full.measuredAt = time::WallTime{} + std::chrono::seconds(1767225600);
  // An empty error is left out, as in the wireguard entry below.
  full.protocols = {{.protocol = "wireguard", .ok = true, .error = ""}, {.protocol = "draxo", .ok = false, .error = "timeout"}};
  full.directInternet = true;
  // False is a known answer and is written; an unset value would drop the member, as in the bare
  // report.
  full.tunnelInternet = false;
  // The failed probe's rttMs of 0 is no measurement, so its entry has no rtt_ms.
  full.probes = {{.region = "eu", .ok = true, .rttMs = 40}, {.region = "us", .ok = false, .rttMs = 0}};
  EXPECT_EQ(full.toJson(), js(R"({"platform":"windows","app_version":"1.4.0","network_type":"ethernet",
      "device_id":"d","current_protocol":"wireguard","measured_at":"2026-01-01T00:00:00.000Z",
      "protocols":[{"protocol":"wireguard","ok":true},{"protocol":"draxo","ok":false,"error":"timeout"}],
      "direct_internet":true,"tunnel_internet":false,
      "probes":[{"region":"eu","ok":true,"rtt_ms":40},{"region":"us","ok":false}]})"));
}

}  // namespace
}  // namespace korvel::app
