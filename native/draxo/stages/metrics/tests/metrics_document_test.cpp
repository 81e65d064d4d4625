/*
 * Checks the assembled metrics document twice over: as a JSON object with the optional inputs left
 * out, and as serialized text with them filled in and parsed back. A shared helper supplies the
 * minimal inputs, which the tests then extend. A last case puts invalid UTF-8 through the text
 * path.
 */
#include "native/draxo/stages/metrics/metrics_document.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"

namespace korvel::core::stages {
namespace {

// Collects names in iteration order, so comparing the result checks the order of members as well
// as their presence.
std::vector<std::string> keys(const json::Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

MetricsInputs plainInputs() {
  MetricsInputs in;
  in.adapter = "queue=0 dial_failed=0";
  in.tcpPolicy = tcpPolicySnapshot(8388608);
  in.memory.threads = 3;
  return in;
}

TEST(MetricsDocumentTest, WithoutPoolsSessionsAreNullAndPoolMembersAbsent) {
  const json::Json doc = metricsDocument(plainInputs());
  // The exact list also proves that "pool", "connect" and "battery_saver" are left out rather than
  // written as null.
  EXPECT_EQ(keys(doc),
            (std::vector<std::string>{"sessions", "adapter", "transport", "adapter_diagnostics", "tcp_policy", "memory"}));
  EXPECT_TRUE(doc["sessions"].is_null());
  EXPECT_EQ(doc["adapter"], "queue=0 dial_failed=0");
  EXPECT_TRUE(doc["transport"]["dial_tcp"].is_object());
  EXPECT_EQ(doc["tcp_policy"]["configured_output_fixed"], 8388608u);
  EXPECT_EQ(doc["memory"]["threads"], 3);
}

TEST(MetricsDocumentTest, EveryMemberInItsPlace) {
  MetricsInputs in = plainInputs();
  draxo::SessionStats session;
  session.Flows = 2;
  // Two different sessions, so that the size and the value at index 0 together show that both are
  // written and the order is kept.
  in.sessions = std::vector<draxo::SessionStats>{session, draxo::SessionStats{}};
  // The pool's 50 and 40 differ from the tunnel's 7 and 3, so the checks below can tell which
  // source was written.
  in.pool = PoolHealthSnapshot{.stallCount = 1, .hedgedDNS = 50, .hedgeWins = 40, .carriers = {PoolCarrierHealth{.slot = 0}}};
  in.tunnelHedgedDNS = 7;
  in.tunnelHedgeWins = 3;
  time::VirtualClock clock;
  in.connect = newConnectStages(clock, 1)->snapshot();
  in.batterySaver = json::Json{{"active", true}};
  const std::string text = metricsText(in);
  auto doc = json::parseStrict(text);
  ASSERT_TRUE(doc) << text;
  EXPECT_EQ(keys(*doc), (std::vector<std::string>{"sessions", "adapter", "transport", "adapter_diagnostics",
                                                  "tcp_policy", "memory", "pool", "connect",
                                                  "battery_saver"}));
  ASSERT_EQ((*doc)["sessions"].size(), 2u);
  EXPECT_EQ((*doc)["sessions"][0]["flows"], 2u);
  // The pool's hedge counters give way to the tunnel's own.
  EXPECT_EQ((*doc)["pool"]["hedged_dns"], 7u);
  EXPECT_EQ((*doc)["pool"]["hedge_wins"], 3u);
  EXPECT_EQ((*doc)["pool"]["stall_count"], 1u);
  // This carrier was given only a slot; its other keys must still be there with their defaults.
  EXPECT_EQ((*doc)["pool"]["carriers"][0]["kernel_rto_ms"], 0);
  EXPECT_EQ((*doc)["connect"]["carriers"].size(), 1u);
  EXPECT_EQ((*doc)["battery_saver"]["active"], true);
}

TEST(MetricsDocumentTest, InvalidTextStillWrites) {
  MetricsInputs in = plainInputs();
  // The byte 0xff never occurs in valid UTF-8. The space after it also ends the hex escape, which
  // would otherwise swallow following hex digits.
  in.adapter = "bad \xff text";
  const std::string text = metricsText(in);
  auto doc = json::parseStrict(text);
  ASSERT_TRUE(doc) << text;
  // ef bf bd is U+FFFD in UTF-8: one bad byte becomes one replacement character and the text
  // around it survives.
  EXPECT_EQ((*doc)["adapter"], "bad \xef\xbf\xbd text");
}

}  // namespace
}  // namespace korvel::core::stages
