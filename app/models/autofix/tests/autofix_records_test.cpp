// Reading a check's records from the backend's replies: the required ids, positions that
// survive dropped alternatives, steps, solutions, places and purchases, and the wire texts
// of the enumerations.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/autofix/autofix_apply_result.h"
#include "app/models/autofix/autofix_started.h"
#include "app/models/autofix/autofix_state.h"

namespace korvel::app {
namespace {

json::Json js(const char* text) { return json::Json::parse(text); }

TEST(AutofixRecordsTest, ACheckAndItsStartNeedAFixId) {
  struct Case {
    const char* value;
    bool started;
    bool state;
    bool applied;
  };
  const std::vector<Case> cases{
      {R"({"fix_id":"f-1","status":"running"})", true, true, true},
      {R"({"fix_id":7})", true, true, true},
      {R"({"fix_id":""})", false, false, true},
      {R"({"fix_id":"   "})", false, false, true},
      {R"({"fix_id":null})", false, false, true},
      {R"({"status":"ready"})", false, false, true},
      {R"(["f-1"])", false, false, false},
      {R"("f-1")", false, false, false},
      {R"(null)", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutofixStarted::fromJson(js(c.value)).has_value(), c.started) << c.value;
    EXPECT_EQ(AutofixState::fromJson(js(c.value)).has_value(), c.state) << c.value;
    EXPECT_EQ(AutofixApplyResult::fromJson(js(c.value)).has_value(), c.applied) << c.value;
  }
  const std::optional<AutofixStarted> started = AutofixStarted::fromJson(js(R"({"fix_id":" f-2 ","status":"no_solution"})"));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->fixId, "f-2");
  EXPECT_EQ(started->status, AutofixStatus::noSolution);
}

TEST(AutofixRecordsTest, TheStatesFlagsAndTexts) {
  struct Case {
    const char* value;
    AutofixStatus status;
    bool escalated;
    bool nodeSettling;
    bool allOk;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases{
      {R"({"fix_id":"f","status":"ready","escalated":true,"reason":" node_settling ","error":" no route "})",
       AutofixStatus::ready, true, true, false, "no route"},
      {R"({"fix_id":"f","status":"READY","escalated":"true","reason":"all_ok","error":""})", AutofixStatus::unknown,
       false, false, true, std::nullopt},
      {R"({"fix_id":"f","status":"applied","escalated":1,"reason":"node","error":null})", AutofixStatus::applied,
       false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<AutofixState> state = AutofixState::fromJson(js(c.value));
    ASSERT_TRUE(state) << c.value;
    EXPECT_EQ(state->status, c.status) << c.value;
    EXPECT_EQ(state->escalated, c.escalated) << c.value;
    EXPECT_EQ(state->nodeSettling, c.nodeSettling) << c.value;
    EXPECT_EQ(state->allOk, c.allOk) << c.value;
    EXPECT_EQ(state->error, c.error) << c.value;
  }
  const std::optional<AutofixState> state = AutofixState::fromJson(js(R"({"fix_id":"f","service_id":42})"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->serviceId, "42");
  EXPECT_FALSE(state->solution);
}

// Positions count every object of "alternatives", the ones dropped for an unknown kind too,
// so that the app's choice names the element the backend means.
TEST(AutofixRecordsTest, AlternativesKeepTheirArrayPositions) {
  const std::optional<AutofixState> state = AutofixState::fromJson(js(R"({"fix_id":"f",
      "solution":{"kind":"change_ip"},
      "alternatives":[5, {"kind":"protocol"}, {"kind":"bogus"}, "x", {"kind":"redeploy"}, {"kind":"none"}]})"));
  ASSERT_TRUE(state);
  ASSERT_TRUE(state->solution);
  EXPECT_EQ(state->solution->kind, AutofixKind::changeIp);
  EXPECT_EQ(state->solution->position, 0);
  ASSERT_EQ(state->alternatives.size(), 2u);
  EXPECT_EQ(state->alternatives[0].kind, AutofixKind::protocol);
  EXPECT_EQ(state->alternatives[0].position, 1);
  EXPECT_EQ(state->alternatives[1].kind, AutofixKind::redeploy);
  EXPECT_EQ(state->alternatives[1].position, 3);

  // Without a usable main solution the first alternative leads, still with its position.
  const std::optional<AutofixState> headless = AutofixState::fromJson(js(R"({"fix_id":"f","status":"no_solution",
      "solution":{"kind":"bogus"}, "alternatives":[{"kind":"protocol"}, {"kind":"redeploy"}]})"));
  ASSERT_TRUE(headless);
  ASSERT_TRUE(headless->solution);
  EXPECT_EQ(headless->solution->kind, AutofixKind::protocol);
  EXPECT_EQ(headless->solution->position, 1);
  ASSERT_EQ(headless->alternatives.size(), 1u);
  EXPECT_EQ(headless->alternatives[0].position, 2);
  EXPECT_EQ(headless->status, AutofixStatus::ready) << "it carries solutions after all";
}

TEST(AutofixRecordsTest, StepsWithUnknownKeysAreDroppedAndTheirProbesNeedNames) {
  const std::optional<AutofixState> state = AutofixState::fromJson(js(R"({"fix_id":"f","steps":[
      {"key":"nodes","state":"ok"},
      3,
      {"key":" internet ","state":"done"},
      {"key":"node","state":"fail",
       "cities":[{"city":" Riga ","ok":true}, {"city":null,"ok":true}, {"city":"  "}, 4, {"city":"Oslo","ok":"true"}],
       "sites":[{"site":"example.org","ok":true}, {"city":"wrong key","ok":true}],
       "protocols":{"protocol":"wireguard"}},
      {"key":"node","state":"ok"}]})"));
  ASSERT_TRUE(state);
  ASSERT_EQ(state->steps.size(), 3u);
  EXPECT_EQ(state->steps[0].key, AutofixStepKey::internet);
  EXPECT_EQ(state->steps[0].state, AutofixStepState::pending) << "an unknown state";
  const std::optional<AutofixStep> node = state->step(AutofixStepKey::node);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->state, AutofixStepState::fail) << "the first step with the key";
  EXPECT_EQ(node->cities, (std::vector<AutofixProbe>{{"Riga", true}, {"Oslo", false}}));
  EXPECT_EQ(node->sites, (std::vector<AutofixProbe>{{"example.org", true}}));
  EXPECT_TRUE(node->protocols.empty()) << "an object is no list";
  EXPECT_FALSE(state->step(AutofixStepKey::devices));
}

TEST(AutofixRecordsTest, ASolutionsFlagsReasonAndTests) {
  struct Case {
    const char* value;
    bool samePrice;
    AutofixReason reason;
    std::vector<std::string> tested;
  };
  const std::vector<Case> cases{
      {R"({"kind":"protocol"})", true, AutofixReason::unknown, {}},
      {R"({"kind":"protocol","same_price":"false","reason":" protocol_blocked "})", true,
       AutofixReason::protocolBlocked, {}},
      {R"({"kind":"protocol","same_price":false,"reason":"Protocol_Blocked"})", false, AutofixReason::unknown, {}},
      {R"({"kind":"protocol","same_price":0,"tested":[" wireguard ", null, "", 7, "  "]})", true,
       AutofixReason::unknown, {"wireguard", "7"}},
      {R"({"kind":"protocol","tested":"wireguard"})", true, AutofixReason::unknown, {}},
      {R"({"kind":"device","device_action":"app_location","reason":"device_busy"})", true,
       AutofixReason::deviceAppLocation, {}},
      {R"({"kind":"device","device_action":" app_location","reason":"device_busy"})", true,
       AutofixReason::deviceBusy, {}},
      {R"({"kind":"device ","device_action":"app_location","reason":"device_busy"})", true,
       AutofixReason::deviceBusy, {}},
  };
  for (const Case& c : cases) {
    const std::optional<AutofixSolution> s = AutofixSolution::fromJson(js(c.value), 4);
    ASSERT_TRUE(s) << c.value;
    EXPECT_EQ(s->samePrice, c.samePrice) << c.value;
    EXPECT_EQ(s->reason, c.reason) << c.value;
    EXPECT_EQ(s->tested, c.tested) << c.value;
    EXPECT_EQ(s->position, 4) << c.value;
  }
  const std::optional<AutofixSolution> full = AutofixSolution::fromJson(js(R"({"kind":"split_buy","protocol":" vless ",
      "disruptive":true,"recommended":"true","target":{"country":"de"},"entry":{"region":"fi-hel","country":"fi"},
      "exit":{"city":"Riga"},"purchase":{"package_id":"p-1","price":"4.99"}})"), 2);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->kind, AutofixKind::splitBuy);
  EXPECT_TRUE(full->isSplit());
  EXPECT_EQ(full->protocol, "vless");
  EXPECT_TRUE(full->disruptive);
  EXPECT_FALSE(full->recommended) << "a text is not true";
  EXPECT_FALSE(full->target) << "neither region nor city";
  ASSERT_TRUE(full->entry);
  EXPECT_EQ(full->entry->country, "FI");
  ASSERT_TRUE(full->exit);
  ASSERT_TRUE(full->purchase);
  EXPECT_EQ(full->purchase->packageId, "p-1");
  EXPECT_FALSE(AutofixSolution::fromJson(js(R"(["protocol"])"), 1));
  EXPECT_EQ(AutofixSolution::fromJson(js(R"({"kind":"Protocol"})"), 1)->kind, AutofixKind::none);
}

TEST(AutofixRecordsTest, SplitKindsAndTheirRanks) {
  struct Case {
    AutofixKind kind;
    bool split;
    int rank;
  };
  const std::vector<Case> cases{
      {AutofixKind::splitExisting, true, 0}, {AutofixKind::splitTrial, true, 1}, {AutofixKind::splitBuy, true, 2},
      {AutofixKind::changeIp, false, 3},     {AutofixKind::protocol, false, 3},   {AutofixKind::none, false, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutofixSolution::isSplitKind(c.kind), c.split) << toString(c.kind);
    EXPECT_EQ(AutofixSolution::splitRank(c.kind), c.rank) << toString(c.kind);
  }
}

TEST(AutofixRecordsTest, APlaceNeedsARegionOrACity) {
  struct Case {
    const char* value;
    bool place;
    std::string country;
  };
  const std::vector<Case> cases{
      {R"({"city":"Riga"})", true, ""},
      {R"({"region":"lv-rix","country":" ru "})", true, "RU"},
      {R"({"region":"  ","city":null,"country":"ru"})", false, ""},
      {R"({"country":"ru"})", false, ""},
      {R"("lv-rix")", false, ""},
  };
  for (const Case& c : cases) {
    const std::optional<AutofixPlace> p = AutofixPlace::fromJson(js(c.value));
    EXPECT_EQ(p.has_value(), c.place) << c.value;
    if (p) {
      EXPECT_EQ(p->country, c.country) << c.value;
    }
  }
  const std::optional<AutofixPlace> p = AutofixPlace::fromJson(js(R"({"region":"lv-rix","city":"Riga",
      "rtt_ms":"42","service_id":7,"city_names":[{"lang":" ru ","name":" Рига "}, {"lang":"","name":"x"},
      {"lang":"de","name":" "}, "lv", {"lang":"lv","name":"Rīga"}]})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rttMs, std::optional<std::int64_t>(42));
  EXPECT_EQ(p->serviceId, "7");
  EXPECT_EQ(p->cityNames, (std::vector<AutofixCityName>{{"ru", "Рига"}, {"lv", "Rīga"}}));
  EXPECT_EQ(AutofixPlace::fromJson(js(R"({"city":"Riga","rtt_ms":"fast"})"))->rttMs, std::nullopt);
}

TEST(AutofixRecordsTest, APurchasesTermPeriodAndAmount) {
  struct Case {
    const char* value;
    std::int64_t term;
    std::string period;
    std::optional<double> amount;
  };
  const std::vector<Case> cases{
      {R"({"package_id":"p","price":"4.99","term":"3","period":"year"})", 3, "year", 4.99},
      {R"({"package_id":"p","price":"4,99","term":"x","period":""})", 1, "month", 4.99},
      {R"({"package_id":"p","price":"","term":2.5})", 2, "month", std::nullopt},
      {R"({"package_id":"p","price":12})", 1, "month", 12.0},
      {R"({"package_id":"p","price":"1,299.00"})", 1, "month", std::nullopt},
      {R"({"package_id":"p","price":"free"})", 1, "month", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<AutofixPurchase> p = AutofixPurchase::fromJson(js(c.value));
    ASSERT_TRUE(p) << c.value;
    EXPECT_EQ(p->term, c.term) << c.value;
    EXPECT_EQ(p->period, c.period) << c.value;
    EXPECT_EQ(p->amount(), c.amount) << c.value;
  }
  EXPECT_EQ(AutofixPurchase::fromJson(js(R"({"package_id":"p","currency":" eur "})"))->currency, "EUR");
  EXPECT_FALSE(AutofixPurchase::fromJson(js(R"({"package_id":" ","price":"4.99"})")));
  EXPECT_FALSE(AutofixPurchase::fromJson(js(R"({"price":"4.99"})")));
}

TEST(AutofixRecordsTest, TheApplyReplyKeepsWhatComesNext) {
  struct Case {
    const char* value;
    AutofixNext next;
  };
  const std::vector<Case> cases{
      {R"({"status":"applied","kind":"protocol","next":"reconnect"})", AutofixNext::reconnect},
      {R"({"next":" local_protocol "})", AutofixNext::localProtocol},
      {R"({"next":"checkout"})", AutofixNext::checkout},
      {R"({"next":"local_device"})", AutofixNext::localDevice},
      {R"({"next":"verify"})", AutofixNext::none},
      {R"({})", AutofixNext::none},
  };
  for (const Case& c : cases) {
    const std::optional<AutofixApplyResult> r = AutofixApplyResult::fromJson(js(c.value));
    ASSERT_TRUE(r) << c.value;
    EXPECT_EQ(r->next, c.next) << c.value;
  }
}

TEST(AutofixRecordsTest, EnumerationsReadTheirWireTextsAndPrintTheirNames) {
  EXPECT_EQ(AutofixStepKey::parse(" solution "), std::nullopt) << "the text parse matches exactly";
  const json::Json padded = " solution ";
  EXPECT_EQ(AutofixStepKey::parse(&padded), std::optional<AutofixStepKey>(AutofixStepKey::solution));
  EXPECT_EQ(AutofixStepKey::parse(nullptr), std::nullopt);
  EXPECT_EQ(AutofixStepState::parse("skipped"), AutofixStepState::skipped);
  EXPECT_EQ(AutofixStepState::parse(nullptr), AutofixStepState::pending);
  EXPECT_EQ(AutofixReason::parse("draxo_filtered"), AutofixReason::draxoFiltered);
  EXPECT_EQ(AutofixReason::parse("unknown"), AutofixReason::unknown);
  EXPECT_EQ(AutofixNext::parse("none"), AutofixNext::none);

  EXPECT_EQ(toString(AutofixStepKey::node), "AutofixStepKey.node");
  EXPECT_EQ(toString(AutofixStepState::warn), "AutofixStepState.warn");
  EXPECT_EQ(toString(AutofixReason::deviceAppLocation), "AutofixReason.deviceAppLocation");
  EXPECT_EQ(toString(AutofixNext::localDevice), "AutofixNext.localDevice");
  EXPECT_EQ(AutofixReason(AutofixReason::foreignThrottled).wire(), "foreign_throttled");
  EXPECT_EQ(AutofixNext(AutofixNext::localProtocol).wire(), "local_protocol");
  // Every member's wire text reads back as the member.
  for (int i = AutofixReason::deviceSignin; i <= AutofixReason::unknown; ++i) {
    const AutofixReason r(static_cast<AutofixReason::Value>(i));
    EXPECT_EQ(AutofixReason::parse(r.wire()), r) << toString(r);
  }
  for (int i = AutofixStepState::pending; i <= AutofixStepState::skipped; ++i) {
    const AutofixStepState s(static_cast<AutofixStepState::Value>(i));
    EXPECT_EQ(AutofixStepState::parse(s.wire()), s) << toString(s);
  }
}

}  // namespace
}  // namespace korvel::app
