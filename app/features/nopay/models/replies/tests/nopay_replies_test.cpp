#include <gtest/gtest.h>

#include <string>

#include "app/features/nopay/carryover/carryover.h"
#include "app/features/nopay/doors/door/door.h"
#include "app/features/nopay/pick/budgets/nopay_pick_budgets.h"
#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/features/nopay/identity/records/nopay_envelope.h"
#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/offer/records/nopay_route_node.h"
#include "lib/time/rfc3339.h"

namespace korvel::app {
namespace {

json::Json doc(const char* text) { return json::Json::parse(text); }

// The text of the format error a reader raises on `body`, or "" when it reads.
template <class Reader>
std::string formatErrorOf(Reader reader, const char* body) {
  try {
    reader(doc(body));
  } catch (const NopayFormatException& e) {
    return e.text();
  }
  return "";
}

TEST(TrialStatusTest, AnEmptyStatusHasTheDefaults) {
  const TrialStatus s = TrialStatus::fromJson(json::Json::object());
  EXPECT_EQ(s.trialId, 0);
  EXPECT_EQ(s.state, NopayTrialState::unknown);
  EXPECT_EQ(s.sessionNo, 1);
  EXPECT_EQ(s.capS, 1800);
  EXPECT_EQ(s.switchesLeft, 2);
  EXPECT_TRUE(s.leaseSynced);
  EXPECT_FALSE(s.endReason.has_value());
  EXPECT_FALSE(s.hasActiveService.has_value());
  EXPECT_FALSE(s.ipv6.has_value());
  EXPECT_EQ(s.entry, nullptr);
  EXPECT_EQ(s.carryover, nullptr);
}

TEST(TrialStatusTest, MembersOfTheWrongKindKeepTheirDefaults) {
  const TrialStatus s = TrialStatus::fromJson(doc(R"({
      "trial_id": "12", "state": "ACTIVE", "active": "true", "cap_s": 600.9, "switches_left": null,
      "has_active_service": "true", "lease_synced": 0, "end_reason": 4, "expires_at": "soon",
      "entry": "de", "ipv6": true, "pair_switch": []})"));
  EXPECT_EQ(s.trialId, 0);
  EXPECT_EQ(s.state, NopayTrialState::unknown);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.capS, 600);
  EXPECT_EQ(s.switchesLeft, 2);
  EXPECT_FALSE(s.hasActiveService.has_value());
  EXPECT_TRUE(s.leaseSynced);
  EXPECT_FALSE(s.endReason.has_value());
  EXPECT_FALSE(s.expiresAt.has_value());
  EXPECT_EQ(s.entry, nullptr);
  EXPECT_FALSE(s.ipv6.has_value());
  EXPECT_FALSE(s.pairSwitch.has_value());
}

TEST(TrialStatusTest, AFullStatusReadsEveryMember) {
  const TrialStatus s = TrialStatus::fromJson(doc(R"({
      "trial_id": 41, "state": "active", "active": true, "flow": "C", "arm": "x2", "mode": "pair", "session_no": 2,
      "server_now": "2026-03-05T07:00:00Z", "expires_at": "2026-03-05T09:30:00+02:00", "remaining_s": 1799,
      "paused": true, "pause_until": "2026-03-05T07:05:00Z",
      "entry": {"cid": "e-1", "country": "fi"}, "exit": {"cid": "x-1", "label": "Berlin"},
      "end_reason": "traffic_cap", "has_active_service": false, "kept": true,
      "carryover": {"mode": "pair", "quantity": 2},
      "ipv6": {"available": true}, "pair_switch": {"country": "de", "home": true}})"));
  EXPECT_EQ(s.trialId, 41);
  EXPECT_EQ(s.state, NopayTrialState::active);
  EXPECT_EQ(s.flow, NopayFlow::c);
  EXPECT_EQ(s.mode, NopayMode::pair);
  EXPECT_EQ(s.sessionNo, 2);
  EXPECT_EQ(s.expiresAt, time::parseRfc3339("2026-03-05T07:30:00Z"));
  EXPECT_EQ(s.remainingS, 1799);
  EXPECT_EQ(s.pauseUntil, time::parseRfc3339("2026-03-05T07:05:00Z"));
  ASSERT_NE(s.entry, nullptr);
  EXPECT_EQ(s.entry->cid, "e-1");
  ASSERT_NE(s.exit, nullptr);
  EXPECT_EQ(s.exit->label, "Berlin");
  EXPECT_EQ(s.endReason, NopayEndReason::trafficCap);
  EXPECT_EQ(s.hasActiveService, false);
  EXPECT_TRUE(s.kept);
  ASSERT_NE(s.carryover, nullptr);
  EXPECT_EQ(s.carryover->quantity, 2);
  EXPECT_EQ(s.ipv6, (NopayIpv6State{.available = true, .enabled = true}));
  ASSERT_TRUE(s.pairSwitch.has_value());
  EXPECT_EQ(s.pairSwitch->country, "de");
  EXPECT_EQ(s.pairSwitch->entryCountry, "");
  EXPECT_TRUE(s.pairSwitch->home);
}

TEST(NopayStartTest, TheTrialsCredentialsAreRequired) {
  EXPECT_EQ(formatErrorOf(NopayStart::fromJson, R"({"trial_id": "12", "trial_secret": "s"})"),
            "trial_id: integer expected");
  EXPECT_EQ(formatErrorOf(NopayStart::fromJson, R"({"trial_secret": "s"})"), "trial_id: integer expected");
  EXPECT_EQ(formatErrorOf(NopayStart::fromJson, R"({"trial_id": 12, "trial_secret": ""})"),
            "trial_secret: non-empty string expected");
}

TEST(NopayStartTest, ListsAreReadByTheirRecordsAndABadItemFailsTheReply) {
  const NopayStart start = NopayStart::fromJson(doc(R"({
      "contract": "nopay-1.2", "trial_id": 12.7, "trial_secret": "sec-ret", "flow": "A", "minutes": 30,
      "country": {"code": "de", "name": "Germany"}, "doors_scope": "all", "prepare": true,
      "doors": [{"host": "d.test", "base": "https://d.test/__api/api", "spki_sha256": "pin="}, "d2.test"],
      "singles": [{"cid": "c-1", "host": "n1.test"}, 7, {"cid": "c-2", "host": "n2.test"}],
      "entries": [{"cid": "e-1", "host": "e1.test", "exits": []}],
      "pair_reason_hint": "api_only_via_door", "status": {"state": "started"}})"));
  EXPECT_EQ(start.trialId, 12);
  EXPECT_EQ(start.contract, "nopay-1.2");
  EXPECT_EQ(start.flow, NopayFlow::a);
  EXPECT_EQ(start.minutes, 30);
  ASSERT_TRUE(start.country.has_value());
  EXPECT_EQ(start.country->code, "de");
  EXPECT_FALSE(start.country->checkUrl.has_value());
  EXPECT_EQ(start.doorsScope, NopayDoorsScope::all);
  ASSERT_EQ(start.doors.size(), 1u);
  EXPECT_EQ(start.doors[0]->host, "d.test");
  ASSERT_EQ(start.singles.size(), 2u);
  EXPECT_EQ(start.singles[1]->cid, "c-2");
  ASSERT_EQ(start.entries.size(), 1u);
  EXPECT_EQ(start.entries[0]->cid, "e-1");
  ASSERT_NE(start.pick, nullptr);
  EXPECT_TRUE(start.apiOnlyViaDoor());
  EXPECT_EQ(start.status->state, NopayTrialState::started);
  EXPECT_EQ(start.toString().find("sec-ret"), std::string::npos);

  // Without a pick object the budgets are the defaults; without a contract it is empty.
  const NopayStart bare = NopayStart::fromJson(doc(R"({"trial_id": 1, "trial_secret": "s"})"));
  ASSERT_NE(bare.pick, nullptr);
  EXPECT_EQ(bare.pick->budget(), NopayPickBudgets::fromJson(json::Json::object()).budget());
  EXPECT_EQ(bare.contract, "");
  EXPECT_FALSE(bare.apiOnlyViaDoor());
  EXPECT_TRUE(bare.doors.empty());

  EXPECT_THROW(NopayStart::fromJson(doc(R"({"trial_id": 1, "trial_secret": "s", "doors": [{"host": "d.test"}]})")),
               NopayFormatException);
  EXPECT_THROW(NopayStart::fromJson(doc(R"({"trial_id": 1, "trial_secret": "s", "singles": [{"cid": "c"}]})")),
               NopayFormatException);
}

TEST(NopayConnectTest, EnvelopeIsRequiredAndTheRouteMayBeMissing) {
  EXPECT_EQ(formatErrorOf(NopayConnect::fromJson, R"({"request_id": "r"})"), "envelope: object expected");
  EXPECT_EQ(formatErrorOf(NopayConnect::fromJson, R"({"request_id": "r", "envelope": "e"})"),
            "envelope: object expected");
  EXPECT_EQ(formatErrorOf(NopayConnect::fromJson, R"({"envelope": {"payload": "p", "signature": "s"}})"),
            "request_id: non-empty string expected");

  const NopayConnect bare = NopayConnect::fromJson(
      doc(R"({"request_id": "r-1", "mode": "triple", "envelope": {"payload": "p", "signature": "s"}})"));
  EXPECT_EQ(bare.mode, NopayMode::single);
  EXPECT_EQ(bare.attemptNo, 1);
  EXPECT_EQ(bare.leaseS, 90);
  EXPECT_EQ(bare.route.entry, nullptr);
  EXPECT_EQ(bare.route.exit, nullptr);
  ASSERT_NE(bare.envelope, nullptr);
  EXPECT_EQ(bare.envelope->json()["payload"], "p");

  const NopaySwitchResult sw = NopaySwitchResult::fromJson(doc(R"({
      "request_id": "r-2", "mode": "pair", "envelope": {"payload": "p", "signature": "s"},
      "route": {"exit": {"cid": "x-9"}}, "reconnect_required": false, "changed": {"from": "x-1", "to": 5}})"));
  EXPECT_EQ(sw.connect.mode, NopayMode::pair);
  ASSERT_NE(sw.connect.route.exit, nullptr);
  EXPECT_EQ(sw.connect.route.exit->cid, "x-9");
  EXPECT_FALSE(sw.reconnectRequired);
  EXPECT_EQ(sw.from, "x-1");
  EXPECT_FALSE(sw.to.has_value());
  EXPECT_EQ(formatErrorOf(NopaySwitchResult::fromJson, R"({"reconnect_required": true})"),
            "request_id: non-empty string expected");
}

TEST(NopayResultsTest, DeadlineResultsNeedAStatusAndDefaultTheirWarnings) {
  struct Case {
    const char* warn;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {R"([300, "x", 30.9])", {300, 30}}, {"[]", {120, 60}}, {"null", {120, 60}}, {R"(["60"])", {120, 60}}};
  for (const Case& c : cases) {
    const std::string body = std::string(R"({"status": {"state": "active"}, "deadline_ms": 1767225600000, "warn_at_s": )") +
                             c.warn + "}";
    const NopayDeadlineResult result = NopayDeadlineResult::fromJson(json::Json::parse(body));
    EXPECT_EQ(result.warnAtS, c.expected) << c.warn;
    EXPECT_EQ(result.deadlineMs, 1767225600000);
    EXPECT_EQ(result.status.state, NopayTrialState::active);
  }
  EXPECT_EQ(formatErrorOf(NopayDeadlineResult::fromJson, R"({"deadline_ms": 5})"), "status: object expected");
  EXPECT_EQ(formatErrorOf(NopayStopResult::fromJson, R"({"status": [], "summary": {}})"), "status: object expected");

  const NopayEventsResult events = NopayEventsResult::fromJson(
      doc(R"({"acknowledged_event_ids": ["a", "b", 3, "a"], "dropped_event_ids": "c"})"));
  EXPECT_EQ(events.acknowledged, (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(events.dropped.empty());
}

}  // namespace
}  // namespace korvel::app
