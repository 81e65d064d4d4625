/*
 * Checks the engine that is switched off and the plain rules the live engine builds on: offer
 * refusals, account mismatch, error events, end suppression, prices and the local end time. The
 * rules are called directly with values made in the test, so no trial has to run. Tables of cases
 * pin down which input wins when several apply. The event loop of the fixture is needed for the
 * futures of the switched-off engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/engine/nopay_engine_rules.h"
#include "app/features/nopay/engine/sink/nopay_event_sink.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

class EngineTest : public testing::AppLoopTest {};

// Screens can call the switched-off engine like a live one: its operations finish with neutral
// values and do not throw.
TEST_F(EngineTest, OffEngineAnswersAsIfThereWereNoTestDrive) {
  NopayEngineOff off;
  const NopayHomeView v = off.view();
  EXPECT_EQ(v.stage, NopayHomeStage::hidden);
  EXPECT_EQ(v.look, NopayTunnelLook::idle);
  EXPECT_EQ(v.flow, NopayFlow::a);
  EXPECT_EQ(v.exit, NopayPlace{});
  EXPECT_FALSE(v.entry);
  EXPECT_EQ(v.switchesLeft, 2);
  EXPECT_EQ(v.minutes, 10);
  EXPECT_TRUE(v.chips.empty());
  EXPECT_FALSE(v.bonusAvailable);
  EXPECT_FALSE(v.endInfo);

  EXPECT_TRUE(off.locationOptions().empty());
  // Starting must still give a result, and busy is the one used here.
  EXPECT_EQ(await(off.start("attempt-1", false)).kind, NopayStartResultKind::busy);
  EXPECT_FALSE(await(off.turnOn()));
  EXPECT_NO_THROW(await(off.turnOff()));
  EXPECT_NO_THROW(await(off.refresh(true)));
  EXPECT_EQ(await(off.carryover()), nullptr);
  const std::optional<NopayCarryoverSnapshot> snapshot = await(off.carryoverSnapshot());
  // The snapshot is present but holds nothing. That differs from an empty optional, which the live
  // engine gives when the trial changed during the call.
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->carryover, nullptr);
  EXPECT_FALSE(snapshot->session);
  EXPECT_FALSE(await(off.noticesAnswered(true)));
  EXPECT_FALSE(await(off.ensureOffer()));
  EXPECT_EQ(await(off.keepSignedIn()), NopayKeepResult::ok);
  EXPECT_FALSE(await(off.testCart()));
  // The sink must be callable even here, so callers need no check before they send an event.
  EXPECT_NO_THROW(off.sink()("nopay_tap", {{"target", "start"}}));
}

// The first case shows that the eligible flag is looked at before the reason: an eligible offer
// gives serverError although its reason says used. A control group and a missing reason both end
// as disabled.
TEST_F(EngineTest, RefusedOfferMapsToTheApiErrorItStandsFor) {
  struct Case {
    bool eligible;
    std::optional<NopayOfferReason> reason;
    NopayErrorCode code;
  };
  const std::vector<Case> cases = {
      {true, NopayOfferReason::used, NopayErrorCode::serverError},
      {false, NopayOfferReason::busy, NopayErrorCode::busy},
      {false, NopayOfferReason::used, NopayErrorCode::used},
      {false, NopayOfferReason::hasService, NopayErrorCode::hasService},
      {false, NopayOfferReason::country, NopayErrorCode::country},
      {false, NopayOfferReason::platform, NopayErrorCode::platform},
      {false, NopayOfferReason::minBuild, NopayErrorCode::minBuild},
      {false, NopayOfferReason::control, NopayErrorCode::disabled},
      {false, std::nullopt, NopayErrorCode::disabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wireName(c.code));
    NopayOffer offer;
    offer.eligible = c.eligible;
    offer.reason = c.reason;
    EXPECT_EQ(nopayErrorForOfferReason(offer), c.code);
  }
}

// The code must be unauthorized in any case; then either the detail or the flag is enough. The
// busy error has both and still does not count.
TEST_F(EngineTest, OtherAccountNeedsUnauthorizedAndADetailOrALink) {
  const NopayError named(NopayErrorCode::unauthorized, {.detail = "other_account"});
  const NopayError bare(NopayErrorCode::unauthorized);
  const NopayError busy(NopayErrorCode::busy, {.detail = "other_account"});
  EXPECT_TRUE(nopayOtherAccount(named, false));
  EXPECT_TRUE(nopayOtherAccount(bare, true));
  EXPECT_FALSE(nopayOtherAccount(bare, false));
  EXPECT_FALSE(nopayOtherAccount(busy, true));
}

TEST_F(EngineTest, ErrorEventCarriesTheDetailOnlyWhenGiven) {
  std::vector<std::pair<std::string, json::Json>> events;
  // Collects into a local vector by reference, so the sink must not be used after this test ends.
  const NopayEventSink sink = [&](std::string name, json::Json props) { events.emplace_back(name, props); };
  nopayRecordError(sink, "start", "offer_unavailable", "no_price");
  nopayRecordError(sink, "turn_on", "no_profile");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, "nopay_error");
  EXPECT_EQ(events[0].second, (json::Json{{"where", "start"}, {"err_code", "offer_unavailable"}, {"error_detail", "no_price"}}));
  // Compared as a whole object, so an empty or null error_detail key would fail the test.
  EXPECT_EQ(events[1].second, (json::Json{{"where", "turn_on"}, {"err_code", "no_profile"}}));
  // A sink that throws must not break the caller, as error events are sent from paths that are
  // already failing.
  EXPECT_NO_THROW(nopayRecordError([](std::string, json::Json) { throw std::runtime_error("sink down"); }, "x", "y"));
}

// The order of the table's rules matters: a trial that still runs is not suppressed, a kept or
// paid one is in either sign-in state, and a service of the account counts only when signed in.
TEST_F(EngineTest, EndSuppressionByTheServerAppliesSignedOutTooByTheAccountOnlySignedIn) {
  // Lays the extra fields over a minimal ended status, so each status below differs only in what
  // it names.
  auto status = [](json::Json extra) {
    json::Json s = {{"trial_id", 3}, {"state", "ended"}};
    for (auto& [k, v] : extra.items()) s[k] = v;
    return TrialStatus::fromJson(s);
  };
  const TrialStatus kept = status({{"kept", true}});
  const TrialStatus hasService = status({{"has_active_service", true}});
  // An explicit false is not the same as the silent status below: false overrules the app's own
  // VPN count, silence lets that count decide.
  const TrialStatus noService = status({{"has_active_service", false}});
  const TrialStatus silent = status(json::Json::object());
  using S = std::optional<NopayEndSuppression>;
  struct Case {
    const char* name;
    bool ended;
    const TrialStatus* status;
    std::optional<NopayEndReason> reason;
    bool signedIn;
    int ownVpns;
    S expected;
  };
  const std::vector<Case> cases = {
      {"kept, signed out", true, &kept, NopayEndReason::expired, false, 0, NopayEndSuppression{"kept_node", "server"}},
      {"paid here", true, &silent, NopayEndReason::paid, false, 0, NopayEndSuppression{"kept_node", "app"}},
      {"has a service, signed out", true, &hasService, NopayEndReason::expired, false, 3, std::nullopt},
      {"has a service, signed in", true, &hasService, NopayEndReason::expired, true, 0,
       NopayEndSuppression{"has_active_service", "server"}},
      {"server silent, own VPNs counted", true, &silent, NopayEndReason::expired, true, 1,
       NopayEndSuppression{"has_active_service", "app"}},
      {"server says no service, own VPNs counted", true, &noService, NopayEndReason::expired, true, 1, std::nullopt},
      {"no status, own VPNs counted", true, nullptr, NopayEndReason::expired, true, 2,
       NopayEndSuppression{"has_active_service", "app"}},
      {"still running", false, &kept, std::nullopt, true, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count matters just for a signed-in user without a word from the server: 1 own VPN
    // suppresses the end on a silent status, but 3 do not when signed out.
    EXPECT_EQ(nopayEndSuppression(c.ended, c.status, c.reason, c.signedIn, c.ownVpns), c.expected);
  }
}

TEST_F(EngineTest, PriceShownNeedsAHintAndStartableAnEligibleOffer) {
  NopayOfferState state;
  state.offer = std::make_shared<NopayOffer>(NopayOffer{.eligible = true});
  // The offer alone has no amounts, so there is nothing to show until a price hint is set.
  EXPECT_FALSE(nopayPriceShown(&state, ""));
  EXPECT_FALSE(nopayStartable(&state, "")) << "an eligible offer without a price hint";

  // Parsed from JSON like a server answer; the amounts stay strings and must come out unchanged.
  state.priceHint = PriceHint::fromJson(
      {{"route", "gateway"}, {"currency", "EUR"}, {"one", "4.99"}, {"pair", "7.99"}, {"trial_available", true},
       {"pair_available", true}});
  const std::optional<NopayPriceShown> shown = nopayPriceShown(&state, "");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->currency, "EUR");
  EXPECT_EQ(shown->one, "4.99");
  EXPECT_EQ(shown->pair, "7.99");
  EXPECT_EQ(shown->route, "gateway");
  EXPECT_EQ(shown->trialAvailable, true);
  EXPECT_EQ(shown->pairShown, true);
  EXPECT_FALSE(shown->storePriceOne) << "no store lookup runs";
  EXPECT_TRUE(nopayStartable(&state, ""));

  // The price hint stays in the state, so only the changed eligibility can make this fail.
  state.offer = std::make_shared<NopayOffer>(NopayOffer{.eligible = false});
  EXPECT_FALSE(nopayStartable(&state, ""));
  EXPECT_FALSE(nopayStartable(nullptr, ""));
}

TEST_F(EngineTest, LocalEndIsTheServersTimeLeftFromTheDevicesNow) {
  const time::WallTime server{std::chrono::hours(100)};
  const time::WallTime device = server - std::chrono::minutes(7);  // the device clock runs late
  // The server's clock reads 100:00:00 and the end is 100:10:00, so 600 seconds are left. The
  // device reads 99:53:00, which puts the local end at 100:03:00; using the server's end directly
  // would be seven minutes off.
  EXPECT_EQ(nopayLocalEnd(server + std::chrono::seconds(600), server, device), device + std::chrono::seconds(600));
}

}  // namespace
}  // namespace korvel::app
