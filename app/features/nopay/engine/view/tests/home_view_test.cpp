/*
 * Checks the home view builder by filling NopayViewInputs by hand and comparing fields of the
 * built view, with no engine running. The fixture parses small JSON replies into a status and
 * wraps it in trial or ended inputs, which the tests then alter. Tables cover the stages, the
 * offer rules, the withheld ends and the home-direct chip, with the row's name traced into a
 * failure. The inputs hold plain pointers to offer states and start replies, so a test keeps those
 * as locals until the view is built.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/engine/memories/nopay_end_shown_mark.h"
#include "app/features/nopay/engine/view/nopay_view_inputs.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "app/features/nopay/offer/records/nopay_route_node.h"

namespace korvel::app {
namespace {

class HomeViewTest : public ::testing::Test {
 protected:
  // Keys in extra replace or join the defaults: passing ended_unseen keeps trial 42 and its 300
  // used seconds, which later tests expect.
  static std::shared_ptr<const TrialStatus> status(json::Json extra = json::Json::object()) {
    json::Json s = {{"trial_id", 42}, {"state", "active"}, {"used_s", 300}};
    for (auto& [k, value] : extra.items()) s[k] = value;
    return std::make_shared<const TrialStatus>(TrialStatus::fromJson(s));
  }

  // The trial id is set in the state as well as the status because the end info is built only when
  // state.trialId is present.
  static NopayViewInputs trial(NopayPhase phase, std::shared_ptr<const TrialStatus> st = status()) {
    NopayViewInputs in;
    in.state.phase = phase;
    in.state.trialId = 42;
    in.state.status = std::move(st);
    return in;
  }

  // The status JSON still says active here; the builder goes by state.phase, so the trial counts
  // as ended.
  static NopayViewInputs ended(NopayEndReason reason, json::Json extra = json::Json::object()) {
    NopayViewInputs in = trial(NopayPhase::ended, status(std::move(extra)));
    in.state.endReason = reason;
    return in;
  }

  NopayOfferState offerState(NopayCardState card, std::optional<NopayAudience> audience, bool eligible = true) {
    auto offer = std::make_shared<NopayOffer>();
    offer->eligible = eligible;
    offer->audience = audience;
    NopayOfferState state;
    state.offer = offer;
    state.card = card;
    return state;
  }
};

TEST_F(HomeViewTest, StageAndLookFollowTheTrialAndTheEnginesFlags) {
  struct Case {
    const char* name;
    NopayViewInputs in;
    NopayHomeStage stage;
    NopayTunnelLook look;
  };
  auto with = [](NopayViewInputs in, auto change) {
    change(in);
    return in;
  };
  // Rows that set two flags pin down precedence: handedOver beats a pick, and applying beats
  // tunnelOff. Turning on therefore expects running and connecting although the phase is paused
  // and the tunnel is off.
  const std::vector<Case> cases = {
      {"active", trial(NopayPhase::active), NopayHomeStage::running, NopayTunnelLook::connected},
      {"handed over, whatever the controller says",
       with(trial(NopayPhase::active), [](auto& in) { in.handedOver = true; in.busy = NopayBusy::picking; }),
       NopayHomeStage::hidden, NopayTunnelLook::idle},
      {"picking", with(NopayViewInputs{}, [](auto& in) { in.busy = NopayBusy::starting; }), NopayHomeStage::picking,
       NopayTunnelLook::connecting},
      {"paused with the tunnel off", with(trial(NopayPhase::paused), [](auto& in) { in.tunnelOff = true; }),
       NopayHomeStage::vpnOff, NopayTunnelLook::idle},
      {"turning on", with(trial(NopayPhase::paused), [](auto& in) { in.tunnelOff = true; in.applying = true; }),
       NopayHomeStage::running, NopayTunnelLook::connecting},
      {"turning off", with(trial(NopayPhase::active), [](auto& in) { in.turningOff = true; }),
       NopayHomeStage::running, NopayTunnelLook::disconnecting},
      {"exit switch pending", with(trial(NopayPhase::active), [](auto& in) { in.pendingPlace = NopayPlace{"DE"}; }),
       NopayHomeStage::running, NopayTunnelLook::connecting},
      {"stage override after a failed start",
       with(NopayViewInputs{}, [](auto& in) { in.stageOverride = NopayHomeStage::apiDown; }), NopayHomeStage::apiDown,
       NopayTunnelLook::idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayHomeView v = buildNopayHomeView(c.in);
    EXPECT_EQ(v.stage, c.stage) << nameOf(v.stage);
    EXPECT_EQ(v.look, c.look) << nameOf(v.look);
  }
}

// Signed in, the offer stage needs the signedInNoService audience, an eligible offer, no own
// services and an offer card; signed out, the card alone decides in these rows.
TEST_F(HomeViewTest, OfferStageDependsOnAudienceAndCard) {
  struct Case {
    const char* name;
    bool signedIn;
    NopayCardState card;
    std::optional<NopayAudience> audience;
    bool keepCardDue;
    NopayHomeStage stage;
    int ownVpns = 0;
  };
  // With 4 own services the offer branch fails and no keep card is due, so the stage keeps its
  // hidden default; with 1 service and a due keep card the same offer gives way to the return
  // window.
  const std::vector<Case> cases = {
      {"signed in, no service", true, NopayCardState::offer, NopayAudience::signedInNoService, false,
       NopayHomeStage::offer},
      // The account's own services, as the home page counts them, outweigh an audience word
      // the server gave without knowing them.
      {"signed in with own services", true, NopayCardState::offer, NopayAudience::signedInNoService, false,
       NopayHomeStage::hidden, 4},
      {"signed in with own services, keep card due", true, NopayCardState::offer, NopayAudience::signedInNoService,
       true, NopayHomeStage::returnWindow, 1},
      {"signed in with a guest offer", true, NopayCardState::offer, NopayAudience::guest, false, NopayHomeStage::hidden},
      {"signed in with a guest offer, keep card due", true, NopayCardState::offer, NopayAudience::guest, true,
       NopayHomeStage::returnWindow},
      {"signed out, card busy", false, NopayCardState::busy, std::nullopt, false, NopayHomeStage::offer},
      {"signed out, return window card", false, NopayCardState::returnWindow, std::nullopt, false,
       NopayHomeStage::returnWindow},
      {"signed out, hidden card", false, NopayCardState::hidden, std::nullopt, false, NopayHomeStage::hidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayOfferState offer = offerState(c.card, c.audience);
    NopayViewInputs in;
    in.signedIn = c.signedIn;
    in.offer = &offer;
    in.keepCardDue = c.keepCardDue;
    in.ownVpns = c.ownVpns;
    EXPECT_EQ(buildNopayHomeView(in).stage, c.stage);
  }
}

TEST_F(HomeViewTest, EndInfoHidesASeenEndUntilTheBonusChangesIt) {
  NopayViewInputs in = ended(NopayEndReason::expired, {{"ended_unseen", true}});
  // Must equal the session number in the mark below, otherwise the mark would not match and the
  // end would still show.
  in.state.sessionNo = 1;
  ASSERT_TRUE(buildNopayHomeView(in).endInfo);
  // The 300 comes from the status helper's default, and endedAt is empty because the state was
  // given none.
  EXPECT_EQ(buildNopayHomeView(in).endInfo, (NopayEndInfo{"expired", true, std::nullopt, 300}));

  in.endShownMark = nopayEndShownMark(42, 1, false);
  EXPECT_FALSE(buildNopayHomeView(in).endInfo) << "the end was seen in this form";

  // The view now makes its mark with the bonus granted while the stored one says it was not, so
  // the two differ.
  NopayViewInputs granted = ended(NopayEndReason::expired, {{"bonus_granted", true}});
  granted.endShownMark = nopayEndShownMark(42, 1, false);
  EXPECT_TRUE(buildNopayHomeView(granted).endInfo) << "a bonus granted later shows the end again";

  struct Case {
    const char* name;
    NopayViewInputs in;
  };
  NopayViewInputs handed = ended(NopayEndReason::stopped);
  handed.handedOver = true;
  NopayViewInputs suppressed = ended(NopayEndReason::expired);
  suppressed.endSuppressed = true;
  // The first two reasons have no text in endReasonText; the last two keep a showable reason and
  // are held back by a flag alone.
  for (const Case& c : std::vector<Case>{{"existing customer", ended(NopayEndReason::existingCustomer)},
                                         {"paid", ended(NopayEndReason::paid)},
                                         {"handed over", handed},
                                         {"suppressed", suppressed}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(buildNopayHomeView(c.in).endInfo);
  }
  EXPECT_EQ(buildNopayHomeView(ended(NopayEndReason::trafficCap)).endInfo->reason, "traffic_cap");
}

TEST_F(HomeViewTest, EntryHomeAndPairSwitchWithoutTheUsersCountryFollowTheServer) {
  // No start reply is given and the pair switch names no user country, so the user's country stays
  // empty and the server's home flag is taken as it is.
  NopayViewInputs in = trial(NopayPhase::active,
                             status({{"pair_switch", {{"entry_country", "RU"}, {"entry_country_name", ""}, {"home", true}}}}));
  in.language = "en";
  NopayHomeView v = buildNopayHomeView(in);
  EXPECT_TRUE(v.entryHome);
  ASSERT_TRUE(v.pairSwitch);
  EXPECT_TRUE(v.pairSwitch->home);
  EXPECT_EQ(v.pairSwitch->entryCountryName, "Russia") << "the name from the code when the server sends none";

  SCOPED_TRACE("with the user's country the codes decide");
  // The user's country kz now differs from the entry RU, so both home flags turn false although
  // the status still says home.
  const NopayStart start = NopayStart::fromJson(
      {{"contract", "nopay-1"}, {"trial_id", 42}, {"trial_secret", "s"}, {"country", {{"code", "kz"}, {"name", "KZ"}}}});
  in.start = &start;
  v = buildNopayHomeView(in);
  EXPECT_FALSE(v.entryHome);
  EXPECT_FALSE(v.pairSwitch->home);
}

// With no status, offer or start reply the builder's own defaults show: 2 switches, 10 minutes and
// a used time that is unset, not zero. The bonus then depends on signedIn alone.
TEST_F(HomeViewTest, BonusAndSwitchDefaultsWithoutAStatus) {
  NopayViewInputs out;
  EXPECT_TRUE(buildNopayHomeView(out).bonusAvailable);
  NopayViewInputs in;
  in.signedIn = true;
  const NopayHomeView v = buildNopayHomeView(in);
  EXPECT_FALSE(v.bonusAvailable);
  EXPECT_EQ(v.switchesLeft, 2);
  EXPECT_EQ(v.minutes, 10);
  EXPECT_FALSE(v.usedSeconds);
}

TEST_F(HomeViewTest, LocalDirectChipIsAppliedOnlyWhenNothingCanVerifyIt) {
  // The direct country is needed: without a home country code the chip's flag is false and applied
  // could not be reached.
  const NopayStart start = NopayStart::fromJson({{"contract", "nopay-1"},
                                                 {"trial_id", 42},
                                                 {"trial_secret", "s"},
                                                 {"direct_country", {{"code", "RU"}, {"name", "Russia"}}}});
  struct Case {
    const char* name;
    bool ruDirect;
    bool target;
    std::map<NopayCheckCategory, NopayChipState> results;
    std::optional<NopayChipState> chip;  // none: no home-direct chip
  };
  // A known target alone leaves the chip pending. Once another category has a result, as foreign
  // does in the third row, the waiting ends and the chip becomes applied. A result of its own wins
  // over both, as failed does in the fourth.
  const std::vector<Case> cases = {
      {"on, no target", true, false, {}, NopayChipState::applied},
      {"on, a target, no results yet", true, true, {}, NopayChipState::pending},
      {"on, a target, other results in", true, true, {{NopayCheckCategory::foreign, NopayChipState::ok}},
       NopayChipState::applied},
      {"on, its own result", true, true, {{NopayCheckCategory::localDirect, NopayChipState::failed}},
       NopayChipState::failed},
      {"off", false, false, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No connect reply is set, so the status's ru_direct drives both the chip's presence and its
    // flag.
    NopayViewInputs in = trial(NopayPhase::active, status({{"ru_direct", c.ruDirect}}));
    in.start = &start;
    in.localDirectTarget = c.target;
    in.checkResults = c.results;
    const NopayHomeView v = buildNopayHomeView(in);
    EXPECT_EQ(v.homeCountryCode, "RU");
    if (!c.chip) {
      EXPECT_EQ(v.chips.size(), 4u);
      continue;
    }
    ASSERT_EQ(v.chips.size(), 5u);
    EXPECT_EQ(v.chips.back().category, NopayCheckCategory::localDirect);
    EXPECT_EQ(v.chips.back().state, *c.chip);
  }
}

TEST_F(HomeViewTest, StartProblemsShowOnlyOnTheOfferAndIpv6OnlyWhileRunning) {
  // Nobody is signed in, so the missing audience does not keep the offer from showing.
  const NopayOfferState offer = offerState(NopayCardState::offer, std::nullopt);
  NopayViewInputs in;
  in.offer = &offer;
  in.permissionDenied = true;
  in.sysextIssue = nopaySysextIssueFor("SYSTEM_EXTENSION_APP_LOCATION");
  in.ipv6 = NopayIpv6State{.available = true, .enabled = true};
  in.ipv6Profile = false;
  NopayHomeView v = buildNopayHomeView(in);
  ASSERT_EQ(v.stage, NopayHomeStage::offer);
  EXPECT_TRUE(v.permissionDenied);
  EXPECT_EQ(v.sysextIssue, "sysext_location");
  EXPECT_FALSE(v.ipv6) << "no IPv6 state outside a running trial";

  NopayViewInputs running = in;
  // Only the state changes: the offer, the problem flags and the IPv6 inputs stay, so the
  // differences below come from the phase and the stage it leads to.
  running.state = trial(NopayPhase::active).state;
  v = buildNopayHomeView(running);
  EXPECT_FALSE(v.permissionDenied);
  EXPECT_FALSE(v.sysextIssue);
  EXPECT_EQ(v.ipv6, in.ipv6);
  EXPECT_TRUE(v.ipv6Pending) << "the running profile was built without IPv6";
  running.ipv6Profile.reset();
  EXPECT_FALSE(buildNopayHomeView(running).ipv6Pending) << "an unknown profile is not known to lack it";

  EXPECT_EQ(nopaySysextIssueFor("sysext_approval"), NopaySysextIssue::approval);
  EXPECT_EQ(nopaySysextIssueFor("tunnel_timeout"), std::nullopt);
}

TEST_F(HomeViewTest, ReturnWindowShowsTheWindowsRoute) {
  // The window is a pair with an exit and no entry; the offer is not eligible, which a return
  // window does not need.
  auto offer = std::make_shared<NopayOffer>(NopayOffer::fromJson(
      {{"contract", "nopay-1"},
       {"eligible", false},
       {"return_window",
        {{"open", true}, {"mode", "pair"}, {"used_s", 420}, {"bonus_available", true},
         {"exit", {{"cid", "x"}, {"country", "DE"}, {"country_name", "Germany"}, {"city_name", "Berlin"}}}}}}));
  NopayOfferState state;
  state.offer = offer;
  state.card = NopayCardState::returnWindow;
  NopayViewInputs in = ended(NopayEndReason::expired);
  in.offer = &state;
  const NopayHomeView v = buildNopayHomeView(in);
  ASSERT_EQ(v.stage, NopayHomeStage::returnWindow);
  EXPECT_EQ(v.exit, (NopayPlace{"DE", "Germany", "Berlin"}));
  EXPECT_EQ(v.entry, NopayPlace{}) << "a pair window without an entry names the empty place";
  // The window's 420 seconds win over the 300 in the ended trial's status.
  EXPECT_EQ(v.usedSeconds, 420);
  EXPECT_TRUE(v.bonusAvailable);
}

}  // namespace
}  // namespace korvel::app
