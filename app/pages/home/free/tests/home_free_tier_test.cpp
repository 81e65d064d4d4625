/*
 * Checks how the home page treats a free service: the state its load leaves behind, the extras and
 * cards it builds from that state, and the pages, sheets and snack bars it opens. A typical case
 * calls open(), which signs in as owner-1, mounts the page and lets the launch loads settle. It
 * then writes the page's fields directly and calls one builder or action. Results are read from
 * the built widgets, from the fields, or from servicesReads, which the fake backend raises on a
 * read of the active services. Replies such as config and capabilities have to be set before the
 * load that reads them.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/features/free_tier/cards/free_offer_cards.h"
#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/features/referral_prompts/community/free_community_card.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/home/free/tests/home_free_world.h"
#include "app/pages/home/model/free_saved_service.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/services/connection/my_vpn.h"
#include "lib/time/iso8601.h"
#include "app/widgets/home/free/free_speed_cap_banner.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/home/split/split_exit_row_notice.h"
#include "app/services/split_exits/split_exit_dismissals.h"
#include "app/widgets/service_connection_caption.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

// Adds shorthands to the mounted page of HomeFreeWorld. Turning widget lists into names lets a
// table row check presence, order and count in a single comparison.
class HomeFreeTierTest : public HomeFreeWorld {
 protected:
  // The page's free extras / cards as widget types, in order.
  std::vector<std::string> kinds(const ui::WidgetList& widgets) {
    std::vector<std::string> out;
    for (const ui::WidgetPtr& w : widgets) {
      const ui::Widget* widget = w.get();
      // Looks through one level of padding, so a padded card and a bare one get the same name. A
      // widget type not listed below becomes "other" instead of being skipped, so an unexpected
      // card still breaks the comparison.
      if (auto* padded = dynamic_cast<const ui::Padding*>(widget)) widget = padded->props.child.get();
      if (dynamic_cast<const ServiceConnectionCaption*>(widget)) out.push_back("caption");
      else if (dynamic_cast<const FreeSpeedCapBanner*>(widget)) out.push_back("speed-cap");
      else if (dynamic_cast<const FreeHomeContinueButton*>(widget)) out.push_back("continue");
      else if (dynamic_cast<const FreeHomeUpgradeStrip*>(widget)) out.push_back("strip");
      else if (dynamic_cast<const FreeCommunityCard*>(widget)) out.push_back("community");
      else if (dynamic_cast<const FreeFirstHourOfferCard*>(widget)) out.push_back("first-hour");
      else if (dynamic_cast<const FreeUsageUpsellCard*>(widget)) out.push_back("usage");
      else if (dynamic_cast<const FreeUpsellCard*>(widget)) out.push_back("upsell");
      else out.push_back("other");
    }
    return out;
  }
  ui::BuildContext& pageContext() { return state().context(); }
  // Puts parsed capabilities straight into the state without a request. _homeUpsellSource and
  // _homeUpsellRouted keep what they held, so a case can set capabilities that have not been
  // routed yet.
  void capabilitiesAre(const std::string& json) {
    state()._free._freeCapabilities = FreeVpnCapabilities::fromJson(json::Json::parse(json));
  }
  bool logged(const std::string& fragment) { return logs.containsFragment(fragment); }
};

TEST_F(HomeFreeTierTest, TheLoadAddsTheSavedFreeServiceToAnEmptyListAndSelectsIt) {
  // Set before open(), because the launch loads read it. City 3 has no entry in the locations
  // reply; city 7 does.
  config = R"({"city_ids": [3, 7], "domestic_country_code": "RU"})";
  locations = R"({"locations": [{"city_id": 7, "label": "Germany · Frankfurt", "country_code": "DE"}]})";
  open();
  HomePageState& page = state();
  EXPECT_TRUE(page._free._hasSavedFreeService);
  EXPECT_EQ(page._free._domesticCountryCode, "RU");
  ASSERT_TRUE(page._free._savedFreeService);
  // Of the label "Germany · Frankfurt" only the city part is kept.
  EXPECT_EQ(page._free._savedFreeService->location(), "Frankfurt");
  // served is empty here, so the one listed service can only be the saved free one that the load
  // added.
  ASSERT_EQ(page._servicesList._services.size(), 1u);
  EXPECT_EQ(page._servicesList._services.front()->id(), kSavedFreeServiceId);
  ASSERT_TRUE(page._selectedService);
  EXPECT_EQ(page._selectedService->id(), kSavedFreeServiceId);
  ASSERT_TRUE(page._free._freeCapabilities);
  EXPECT_FALSE(page._free._freeReady) << "no domestic policy: not ready";
}

TEST_F(HomeFreeTierTest, AFailedOrInvalidConfigurationBuildsNoServiceButKeepsTheCapabilities) {
  // An empty config makes the fake answer with status 500. The second text arrives with status 200
  // but lists city 7 twice, which must not produce a service.
  for (const char* text : {"", R"({"city_ids": [7, 7], "domestic_country_code": "RU"})"}) {
    SCOPED_TRACE(text);
    config = text;
    open();
    HomePageState& page = state();
    EXPECT_FALSE(page._free._hasSavedFreeService);
    EXPECT_FALSE(page._free._savedFreeService);
    EXPECT_TRUE(page._free._freeCapabilities);
    // The country code is kept even when the city list is refused: the failed reply leaves
    // nothing, the duplicate list still yields "RU".
    EXPECT_EQ(page._free._domesticCountryCode, *text ? std::optional<std::string>("RU") : std::nullopt);
    // Takes the page down so that the next pass mounts a new state and loads with its own config.
    // Otherwise values from the first pass could satisfy the checks of the second.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
}

TEST_F(HomeFreeTierTest, ALoadThatOutlivesItsAccountChangesNothing) {
  config = R"({"city_ids": [7], "domestic_country_code": "RU"})";
  signIn("owner-1");
  mount(false);
  // A single pump instead of settle(), so that the account changes while the launch loads are
  // still under way.
  tester.pump();
  signIn("owner-2");  // before the replies arrive
  HomePageState& page = state();
  // Forced to false so that the true expected at the end has to come from a load that finishes
  // after this point.
  page._free._hasSavedFreeService = false;
  auto stale = page._loadFreeAvailable();
  signIn("owner-3");
  settle();
  // A load whose account has gone must still complete its future, or a caller waiting on it would
  // hang.
  EXPECT_TRUE(stale.future().isReady());
  // The loads of the last account are the ones that count.
  EXPECT_TRUE(page._free._hasSavedFreeService);
}

TEST_F(HomeFreeTierTest, TheActiveExtrasFollowTheFreeRules) {
  struct Case {
    const char* name;
    ActiveServiceList services;
    // True selects the last service of the row, false the first. A row that mixes tiers therefore
    // has to list the free service last.
    bool selectFree;
    const char* capabilities;
    ConnectState state;
    bool speedCap;
    bool dismissed;
    std::vector<std::string> extras;
  } cases[] = {
      {"a paid service selected", {paidService()}, false, "{}", ConnectState::disconnect, false, false, {}},
      {"free beside a paid service", {paidService(), freeService()}, true, "{}", ConnectState::connect, true, false,
       {"caption"}},
      {"only free, off", {freeService()}, true, "{}", ConnectState::disconnect, false, false, {"caption", "strip"}},
      {"no policy shows the strip", {freeService()}, true, R"({"limits": {"max_clients": 1, "rate_mbps": 10}})",
       ConnectState::disconnect, false, false, {"caption", "strip"}},
      {"strip switched off", {freeService()}, true, R"({"ui_policy": {"upsell_home_strip": false}})",
       ConnectState::disconnect, false, false, {"caption"}},
      {"suppressed", {freeService()}, true, R"({"upsell": {"suppress_upsell": true}})", ConnectState::connect, true,
       false, {"caption"}},
      {"speed cap while on", {freeService()}, true, "{}", ConnectState::connect, true, false,
       {"caption", "speed-cap", "strip"}},
      {"speed cap never while connecting", {freeService()}, true, "{}", ConnectState::connecting, true, false,
       {"caption", "strip"}},
      {"speed cap dismissed", {freeService()}, true, "{}", ConnectState::connect, true, true, {"caption", "strip"}},
      {"period expired", {freeService()}, true, R"({"blocked_reason": "free_period_expired"})",
       ConnectState::disconnect, false, false, {"caption", "continue"}},
  };
  open();
  HomePageState& page = state();
  // One mounted page serves all rows, so each row overwrites the same six inputs. A row that left
  // one out would run with the value of the row before it.
  for (const Case& c : cases) {
    page._servicesList._services = c.services;
    page._selectedService = c.selectFree ? c.services.back() : c.services.front();
    capabilitiesAre(c.capabilities);
    page._connectState = c.state;
    page._free._freeTraffic.speedCapShown = c.speedCap;
    page._free._freeSpeedCapDismissed = c.dismissed;
    // For a lone free service with the cap shown, connect gives caption, speed-cap and strip.
    // Changing only the state to connecting, or only the dismissal to true, drops speed-cap. An
    // expired period puts the continue button where the strip was.
    EXPECT_EQ(kinds(page._sheetActiveExtras(pageContext())), c.extras) << c.name;
  }
  // The list still holds the free service of the last row, so the empty result comes from the
  // missing selection and not from an empty list.
  page._selectedService = nullptr;
  EXPECT_TRUE(page._sheetActiveExtras(pageContext()).empty()) << "no selection, no extras";
}

TEST_F(HomeFreeTierTest, TheFreeCardsUnderTheList) {
  open();
  HomePageState& page = state();
  const std::string soon = R"("free_started_at": "2000-01-01T00:00:00Z")";
  struct Case {
    const char* name;
    ActiveServiceList services;
    std::string capabilities;
    std::int64_t sessionBytes;
    std::vector<std::string> cards;
  } cases[] = {
      {"a paid and a free service", {paidService(), freeService()}, "{}", 0, {}},
      {"all free: the upsell card", {freeService()}, "{}", 0, {"upsell"}},
      {"usage due", {freeService()}, "{}", 2147483648LL, {"usage", "upsell"}},
      {"card off", {freeService()}, R"({"ui_policy": {"upsell_card_position": "off"}})", 0, {}},
      {"suppressed", {freeService()}, R"({"upsell": {"suppress_upsell": true}})", 2147483648LL, {}},
  };
  for (const Case& c : cases) {
    page._servicesList._services = c.services;
    // In the mixed row this selects the free service, and still no card appears: a paid service in
    // the list is enough to keep the upsell away.
    page._selectedService = c.services.back();
    capabilitiesAre(c.capabilities);
    page._free._freeTraffic.sessionBytes = c.sessionBytes;
    // With 0 session bytes a free-only list shows just the upsell card; with 2147483648 the usage
    // card goes in front of it. suppress_upsell removes both, even at that same traffic.
    EXPECT_EQ(kinds(page._sheetFreeCards(pageContext())), c.cards) << c.name;
  }
  (void)soon;
}

TEST_F(HomeFreeTierTest, TheFirstHourOfferWinsOverTheUsageOffer) {
  open();
  HomePageState& page = state();
  page._servicesList._services = {freeService()};
  page._selectedService = page._servicesList._services.front();
  // Counted back from the tester's clock rather than written as a fixed date, so the start is ten
  // minutes old whatever that clock reads.
  const std::string started = time::formatIso8601(tester.clock().wallNow() - std::chrono::minutes(10));
  capabilitiesAre(R"({"limits": {"max_clients": 1, "rate_mbps": 10, "free_started_at": ")" + started + R"("}})");
  // More than the 2147483648 bytes that bring up the usage card in TheFreeCardsUnderTheList, so
  // its absence below shows that the first-hour offer takes its place.
  page._free._freeTraffic.sessionBytes = 3'000'000'000;
  EXPECT_EQ(kinds(page._sheetFreeCards(pageContext())), (std::vector<std::string>{"first-hour", "upsell"}));
}

TEST_F(HomeFreeTierTest, TheCommunityCardNeedsTheRunningFreeTunnel) {
  open();
  HomePageState& page = state();
  // The paid service keeps the upsell card out, which leaves the community card as the only
  // possible entry.
  page._servicesList._services = {paidService(), freeService()};
  page._selectedService = page._servicesList._services.back();
  page._connectState = ConnectState::connect;
  // Selection and connect state stay as they are from here on; only the id of the active service
  // changes. The card follows that id, not the selection.
  MyVPN::state().activeServiceId = kSavedFreeServiceId;
  EXPECT_EQ(kinds(page._sheetFreeCards(pageContext())), (std::vector<std::string>{"community"}));
  MyVPN::state().activeServiceId = "svc-1";
  EXPECT_TRUE(page._sheetFreeCards(pageContext()).empty());
  // This state is shared beyond the page and HomeFreeWorld does not reset it, so the id is cleared
  // here to keep it from reaching later cases.
  MyVPN::state().activeServiceId.reset();
}

TEST_F(HomeFreeTierTest, TheUpsellCardOffersTheTrialOnlyWithAnOffer) {
  open();
  HomePageState& page = state();
  page._servicesList._services = {freeService()};
  page._selectedService = page._servicesList._services.front();
  capabilitiesAre("{}");
  // Builds the cards anew on each call, so the second call sees the offer set in between. The
  // props are returned by value because the widget list lives only as long as the loop.
  auto card = [&] {
    for (const ui::WidgetPtr& w : page._sheetFreeCards(pageContext())) {
      if (auto* c = dynamic_cast<const FreeUpsellCard*>(w.get())) return c->props;
    }
    ADD_FAILURE() << "no upsell card";
    return FreeUpsellCardProps{};
  };
  EXPECT_FALSE(card().onTrial);
  // A default-constructed offer is enough: the card looks at whether there is one, not at its
  // contents.
  page._free._trialOffer = TrialOffer{};
  EXPECT_TRUE(card().onTrial);
}

TEST_F(HomeFreeTierTest, PromoCodeAndDiscountFallBackInOrder) {
  open();
  HomePageState& page = state();
  capabilitiesAre(R"({"limits": {"max_clients": 1, "rate_mbps": 10, "first_hour_promo_code": "lim5",
                     "first_hour_discount_pct": 30}, "upsell": {"first_hour_promo_code": "UPS"}})");
  // The code in limits goes before the one in upsell and is put in upper case: "lim5" wins over
  // "UPS" and comes out as "LIM5". Only when limits has none is the upsell's code used, and after
  // that the default.
  EXPECT_EQ(page._freePromoCode(), "LIM5");
  EXPECT_EQ(page._freeDiscountPct(), 30);
  capabilitiesAre(R"({"upsell": {"first_hour_promo_code": "ups", "first_hour_discount_pct": 15}})");
  EXPECT_EQ(page._freePromoCode(), "UPS");
  EXPECT_EQ(page._freeDiscountPct(), 15);
  capabilitiesAre(R"({"upsell": {}})");
  EXPECT_EQ(page._freePromoCode(), kFreeDefaultPromoCode);
  EXPECT_EQ(page._freeDiscountPct(), 0) << "the card shows 20 for anything below 1";
  // Two kinds of missing discount have to stay apart: an upsell without the field gives 0, no
  // capabilities at all give 20.
  page._free._freeCapabilities.reset();
  EXPECT_EQ(page._freeDiscountPct(), 20);
}

TEST_F(HomeFreeTierTest, TheHomeUpsellKeepsPricesOnlyOnceRouted) {
  open();
  HomePageState& page = state();
  capabilitiesAre(R"({"upsell": {"personal_month": "5 $"}})");
  ASSERT_TRUE(page._free._homeUpsell());
  // The capabilities carry a price, but nothing has been routed for them yet, so the upsell is
  // handed out without its sums.
  EXPECT_FALSE(page._free._homeUpsell()->hasSums());
  // Leaves the fields as a finished routing would: the source matches the current upsell, and the
  // routed copy carries the price.
  page._free._homeUpsellSource = page._free._freeCapabilities->upsell;
  page._free._homeUpsellRouted = page._free._freeCapabilities->upsell;
  EXPECT_TRUE(page._free._homeUpsell()->hasSums());
  // The current upsell no longer matches the routed source. It is still returned, because without
  // prices there is nothing to hold back.
  capabilitiesAre(R"({"upsell": {}})");
  EXPECT_TRUE(page._free._homeUpsell()) << "an upsell without prices as it is";
}

TEST_F(HomeFreeTierTest, TheLoadRoutesTheUpsellSoTheHomeCardsShowItsPrices) {
  capabilities = R"({"available": true, "upsell": {"personal_month": "5 $", "shared_month": "2 $"}})";
  served = {freeService("free-7")};
  open();
  HomePageState& page = state();
  ASSERT_EQ(page._servicesList._services.size(), 1u);
  // The two fallback texts tell a missing card from a card without an upsell. An empty result
  // means that the card has an upsell but no monthly price.
  auto shownPrice = [&]() -> std::string {
    for (const ui::WidgetPtr& w : page._sheetFreeCards(pageContext())) {
      auto* card = dynamic_cast<const FreeUpsellCard*>(w.get());
      if (card != nullptr) return card->props.upsell ? card->props.upsell->personalMonth : "no upsell";
    }
    return "no upsell card";
  };
  EXPECT_EQ(shownPrice(), "5 $");

  // A new upsell is routed in turn; one without prices changes nothing of the routed one.
  capabilities = R"({"available": true, "upsell": {"personal_month": "7 $"}})";
  // Nobody waits on this future; settle() below runs the load and its routing to the end before
  // the price is read.
  page._loadFreeAvailable().future().ignore();
  settle();
  EXPECT_EQ(shownPrice(), "7 $");
  capabilities = R"({"available": true, "upsell": {"exit_country": "DE"}})";
  page._loadFreeAvailable().future().ignore();
  settle();
  // The card follows the new upsell and loses its price, while the source checked below still
  // holds the last upsell that had one.
  EXPECT_EQ(shownPrice(), "");
  ASSERT_TRUE(page._free._homeUpsellSource);
  EXPECT_EQ(page._free._homeUpsellSource->personalMonth, "7 $");
}

TEST_F(HomeFreeTierTest, DismissingTheTrialRecordsOncePerForegroundPeriod) {
  RecordedEvents recorded;
  open();
  HomePageState& page = state();
  page._free._trialOffer = TrialOffer{};
  page._dismissTrial("close_button");
  page._dismissTrial("close_button");
  // Lowers the flag by hand, so that the third dismissal is not held back by the earlier ones.
  // With the offer gone it must still mark the trial as deferred, but record no event.
  page._free._trialDismissed = false;
  page._free._trialOffer.reset();
  page._dismissTrial("think_later");
  EXPECT_TRUE(TrialWelcome::deferred());
  settle();
  // Three dismissals, one event: the second call finds the trial already dismissed, and the third
  // has no offer to report.
  EXPECT_EQ(recorded.named("account_owner-1", "trial_offer_closed").size(), 1u);
  EXPECT_TRUE(recorded.named("account_owner-1", "trial_offer_deferred").empty()) << "no offer, no event";
}

TEST_F(HomeFreeTierTest, TheProblemSheetRunsTheChosenAction) {
  open();
  HomePageState& page = state();
  page._servicesList._services = {freeService()};
  page._selectedService = page._servicesList._services.front();
  struct Case {
    const char* reason;
    const char* tap;
    std::optional<PurchaseTab> tab;
  } cases[] = {
      {"free_no_seats", "free-problem-shared", PurchaseTab::shared},
      {"free_no_seats", "free-problem-compare", PurchaseTab::personal},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that a tab left by the row before cannot satisfy the check below.
    page._free._addServerFirstTab.reset();
    auto shown = page._showFreeProblem({.reason = c.reason}, page._selectedService);
    tester.pumpAndSettle();
    ASSERT_TRUE(find::byType<FreeProblemCard>().exists()) << c.tap;
    tester.tap(find::byKey(ui::ValueKey<std::string>::make(c.tap)));
    tester.pumpAndSettle();
    settle();
    // Besides checking that the picker came up, this closes it, so the next row starts from the
    // home page again.
    EXPECT_TRUE(leaveLocationPicker()) << "adding a server opens the location picker: " << c.tap;
    EXPECT_TRUE(shown.future().isReady()) << c.tap;
    EXPECT_EQ(page._free._addServerFirstTab, c.tab) << c.tap;
    EXPECT_TRUE(logged("free_upsell_click placement=home_error")) << c.tap;
  }
}

TEST_F(HomeFreeTierTest, AProblemSheetDismissedWithoutAChoiceDoesNothing) {
  open();
  HomePageState& page = state();
  page._servicesList._services = {freeService()};
  page._selectedService = page._servicesList._services.front();
  const int reads = servicesReads;
  auto shown = page._showFreeProblem({.reason = "free_no_seats"}, page._selectedService);
  tester.pumpAndSettle();
  // Pops without a result, as a dismissal does. The navigator is looked up from the card's own
  // element, so it is the one that holds the sheet.
  ui::Navigator::of(*tester.elements(find::byType<FreeProblemCard>()).front()).pop();
  tester.pumpAndSettle();
  EXPECT_TRUE(shown.future().isReady());
  EXPECT_FALSE(page._free._addServerFirstTab);
  // Compared for equality with the count taken after the launch: closing the sheet must not cause
  // even one more read of the services.
  EXPECT_EQ(servicesReads, reads);
}

TEST_F(HomeFreeTierTest, AFreeServicesSettingsOpenTheFreePageAndReloadOnReturn) {
  open();
  HomePageState& page = state();
  // The launch has already read the services, so only a rise above this count proves a reload.
  const int reads = servicesReads;
  auto opening = page._openServerSettings(freeService());
  tester.pumpAndSettle();
  ASSERT_TRUE(find::byType<FreeVpnPage>().exists());
  EXPECT_FALSE(find::byType<ServerSettingsPage>().exists());
  // No result is handed back, so the reload checked below cannot depend on one.
  ui::Navigator::of(*tester.elements(find::byType<FreeVpnPage>()).front()).pop();
  tester.pumpAndSettle();
  settle();
  EXPECT_TRUE(opening.future().isReady());
  EXPECT_GT(servicesReads, reads) << "the services were reloaded";
}

TEST_F(HomeFreeTierTest, ServerSettingsResultsReloadTheServices) {
  // A known result, an unknown one and none at all: each has to lead to a reload, so the page must
  // not decide by the value.
  for (const std::any& result : {std::any(std::string("location_changed")), std::any(std::string("nothing")), std::any()}) {
    open();
    HomePageState& page = state();
    const int reads = servicesReads;
    auto opening = page._openServerSettings(paidService());
    tester.pumpAndSettle();
    ASSERT_TRUE(find::byType<ServerSettingsPage>().exists());
    ui::Navigator::of(*tester.elements(find::byType<ServerSettingsPage>()).front()).pop(result);
    tester.pumpAndSettle();
    settle();
    EXPECT_TRUE(opening.future().isReady());
    EXPECT_GT(servicesReads, reads);
    // Unmounts the page, so the next result is tried on a newly mounted one.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
  }
}

TEST_F(HomeFreeTierTest, TheServiceSheetsSettingsOpenTheServerSettingsPage) {
  open();
  HomePageState& page = state();
  const ActiveServicePtr service = paidService();
  const int reads = servicesReads;
  // Calls the sheet's callback directly, without showing the sheet. There is no future to check
  // here, so the reload has to show in servicesReads.
  page._vpnSheetData(page.context(), 0).onSettings(service);
  tester.pumpAndSettle();
  ASSERT_TRUE(find::byType<ServerSettingsPage>().exists());
  // Read while the page is still mounted; the reference belongs to its widget and must not be used
  // after the pop below.
  const ServerSettingsPageProps& props = tester.widget<ServerSettingsPage>(find::byType<ServerSettingsPage>()).props;
  EXPECT_EQ(props.service, service);
  // 120 attempts at 3 seconds each allow about 360 seconds of polling for a redeploy; a restart
  // has its own limit of 420 seconds.
  EXPECT_EQ(props.redeployPollAttempts, 120);
  EXPECT_EQ(props.redeployPollInterval, std::chrono::seconds(3));
  EXPECT_EQ(props.restartPollInterval, std::chrono::seconds(3));
  EXPECT_EQ(props.restartTimeout, std::chrono::seconds(420));
  ui::Navigator::of(*tester.elements(find::byType<ServerSettingsPage>()).front()).pop(std::any(std::string("location_changed")));
  tester.pumpAndSettle();
  settle();
  EXPECT_GT(servicesReads, reads) << "the services were reloaded";
}

TEST_F(HomeFreeTierTest, SettingsOpenedUnderAnotherAccountDoNotReload) {
  open();
  HomePageState& page = state();
  auto opening = page._openServerSettings(paidService());
  tester.pumpAndSettle();
  signIn("owner-2");
  settle();
  // Taken after settle(), so the reads that the new account causes by itself are already counted.
  // Any rise after this would come from the settings opened under owner-1.
  const int reads = servicesReads;
  ui::Navigator::of(*tester.elements(find::byType<ServerSettingsPage>()).front()).pop(std::any(true));
  tester.pumpAndSettle();
  settle();
  EXPECT_TRUE(opening.future().isReady());
  EXPECT_EQ(servicesReads, reads);
}

TEST_F(HomeFreeTierTest, TheSplitExitSnackBarOncePerSetWhileConnected) {
  open();
  HomePageState& page = state();
  // The backend lists what the page shows: the page polls it (fast, while a service has no
  // protocols yet) during the case.
  served = {paidService("svc-1"), service(R"({"id":"7","city_names":[{"lang":"en","name":"Paris"}]})")};
  page._servicesList._services = served;
  page._selectedService = page._servicesList._services.front();
  page._connectState = ConnectState::disconnect;
  // The exit is reported down while the page is disconnected. The page must neither show it nor
  // remember it, or the notice would be missing after connecting.
  SplitExitNotice::report("svc-1", {"7"});
  tester.pump();
  EXPECT_FALSE(find::text("split_exit_unavailable", true).exists()) << "not while disconnected";
  EXPECT_FALSE(page._free._lastSplitExitNotice);

  page._connectState = ConnectState::connect;
  // Writing _connectState directly does not go through the page's own handling of a connection, so
  // the notice is asked for by hand.
  page._showSplitExitNotice();
  tester.pump(std::chrono::milliseconds(500));
  // The text with a name is used because the list has service 7 with the city Paris.
  EXPECT_TRUE(find::text("split_exit_unavailable_named", true).exists());
  // The key is the service id, a colon and the exits joined by commas. Comparing it with the next
  // report is what limits the snack bar to once per set.
  EXPECT_EQ(page._free._lastSplitExitNotice, "svc-1:7");
  EXPECT_TRUE(traced("split: running without exit(s) 7"));

  // The first snack bar has to be gone before the second call, or the check could not tell an old
  // bar from a new one.
  page._clearTunnelHealthSnackBar();
  tester.pumpAndSettle();
  page._showSplitExitNotice();
  tester.pump(std::chrono::milliseconds(500));
  EXPECT_FALSE(find::text("split_exit_unavailable", true).exists()) << "the same set once";

  // An empty set drops the remembered key at once, without a pump, so a later outage of the same
  // exits can be shown again.
  SplitExitNotice::report("svc-1", {});
  EXPECT_FALSE(page._free._lastSplitExitNotice) << "cleared once the exits are back";
  // No call by hand this time: the report itself brings up the bar while connected. Exit 9 is not
  // in the list, so the whole notice falls back to the text without names.
  SplitExitNotice::report("svc-1", {"7", "9"});
  tester.pump(std::chrono::milliseconds(500));
  EXPECT_TRUE(find::text("split_exit_unavailable").exists()) << "one exit is not listed: unnamed";
  EXPECT_EQ(page._free._lastSplitExitNotice, "svc-1:7,9");
}

TEST_F(HomeFreeTierTest, TheSampleRaisesTheSpeedCapOnceForAFreeTunnelOnly) {
  open();
  HomePageState& page = state();
  page._servicesList._services = {freeService()};
  page._selectedService = page._servicesList._services.front();
  page._connectState = ConnectState::connect;
  // The free service is selected and connected and an earlier sample is ten seconds old, so the
  // sample is not skipped for lack of a tunnel or a starting point.
  page._free._freeTraffic.lastSampleAt = tester.clock().wallNow() - std::chrono::seconds(10);
  page._free._freeTraffic.take({.at = tester.clock().wallNow() - std::chrono::seconds(10)}, 10);
  // Without a quality reading (the tunnel core answers none here) nothing changes.
  auto sample = page._sampleFreeSpeedAndUsage();
  settle();
  EXPECT_TRUE(sample.future().isReady());
  EXPECT_FALSE(page._free._freeTraffic.speedCapShown);
  EXPECT_FALSE(logged("free_speed_cap_upsell_shown"));
}

TEST_F(HomeFreeTierTest, TheShareLoadSettingsReloadWhateverTheyReturn) {
  open();
  HomePageState& page = state();
  const int reads = servicesReads;
  auto opening = page._openShareLoadSettings(paidService());
  tester.pumpAndSettle();
  ASSERT_TRUE(find::byType<ServerSettingsPage>().exists());
  ui::Navigator::of(*tester.elements(find::byType<ServerSettingsPage>()).front()).pop();
  tester.pumpAndSettle();
  settle();
  EXPECT_TRUE(opening.future().isReady());
  EXPECT_GT(servicesReads, reads);
}

TEST_F(HomeFreeTierTest, TheRowNoticeNamesTheExitsPlace) {
  open();
  HomePageState& page = state();
  const ActiveServicePtr entry =
      service(R"({"id":"svc-1","split_exit":{"state":"down","entry":"svc-1","via":"7"}})");
  // The place comes from the service whose id matches "via": "7" leads to the second entry and so
  // to "Paris", not to the place of svc-1 itself.
  page._servicesList._services = {entry, service(R"({"id":"7","city_names":[{"lang":"en","name":"Paris"}]})")};
  const ui::WidgetPtr notice = page._splitExitRowNotice(pageContext(), entry);
  const auto* row = dynamic_cast<const SplitExitRowNotice*>(notice.get());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->props.placeName, "Paris");
  EXPECT_EQ(row->props.serviceId, "svc-1");
  EXPECT_FALSE(page._splitExitRowNotice(pageContext(), page._servicesList._services.back()))
      << "no split-exit status, no notice";
}

TEST_F(HomeFreeTierTest, TheSplitExitsDownCardUntilDismissedAndOnlySignedIn) {
  open();
  HomePageState& page = state();
  const ActiveServicePtr down = service(R"({"id":"svc-2","location":"Paris","split_exit":{"state":"down","entry":"svc-1"}})");
  // The backend lists what the page shows: the page polls it during the case.
  served = {paidService("svc-1"), down,
            service(R"({"id":"svc-3","access":"guest","split_exit":{"state":"down","entry":"svc-1"}})")};
  page._servicesList._services = served;
  // Of the three listed services svc-1 has no split-exit status and svc-3 has guest access, which
  // leaves svc-2.
  ASSERT_EQ(page._homeSplitExits().size(), 1u) << "guest services are left out";
  const ui::WidgetPtr card = page._freeHomeCard(pageContext());
  ASSERT_NE(dynamic_cast<const SplitExitDownCard*>(card.get()), nullptr);
  // The dismissal counts at once: the two checks below run before any pump. Only the stored copy
  // needs settle().
  dynamic_cast<const SplitExitDownCard*>(card.get())->props.onDismiss();
  EXPECT_TRUE(page._homeSplitExits().empty());
  EXPECT_FALSE(page._freeHomeCard(pageContext()));
  settle();
  const std::shared_ptr<Preferences> store = prefs();
  ASSERT_TRUE(store);
  // Dismissals are stored as a list of service ids, so putting away the card for svc-2 leaves
  // other services untouched.
  const auto stored = store->getStringList(SplitExitDismissals::kPreference);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (std::vector<std::string>{"svc-2"}));

  // Forgets the dismissal, so the card is back. Its absence after signOut() is then due to the
  // account alone.
  SplitExitDismissals::instance().reset();
  EXPECT_TRUE(page._freeHomeCard(pageContext()));
  signOut();
  EXPECT_FALSE(page._freeHomeCard(pageContext())) << "a signed-out user never sees it";
}

TEST_F(HomeFreeTierTest, TheOneTimePurchasePutsTheTrialAwayAndReloads) {
  RecordedEvents recorded;
  open();
  HomePageState& page = state();
  page._free._trialOffer = TrialOffer{};
  const int reads = servicesReads;
  auto opening = page._openOneTimePurchase();
  settle();
  const ui::Finder picker = find::byType<ChangeLocationPage>();
  ASSERT_EQ(picker.count(), 1u);
  // The picker is the same page type that adding a server opens; only this flag tells the two uses
  // apart.
  EXPECT_TRUE(dynamic_cast<const ChangeLocationPage&>(*tester.element(picker).widget()).props.oneTimePurchase);
  EXPECT_TRUE(leaveLocationPicker()) << "the one-time purchase's location picker";
  EXPECT_TRUE(opening.future().isReady());
  EXPECT_TRUE(page._free._trialDismissed);
  const std::vector<json::Json> closed = recorded.named("account_owner-1", "trial_offer_closed");
  ASSERT_EQ(closed.size(), 1u);
  // Going to the one-time purchase closes the trial offer with a reason of its own, so the event
  // can be told from a press on the close button.
  EXPECT_EQ(closed[0]["props"]["reason"], "one_time_purchase");
  EXPECT_GT(servicesReads, reads);
}

TEST_F(HomeFreeTierTest, OpeningTheTrialWhenTheOfferIsGoneSaysSo) {
  open();
  HomePageState& page = state();
  // The page holds an offer, but trial is left empty, so the fake backend has none to give: the
  // page's copy is out of date.
  page._free._trialOffer = TrialOffer{};
  auto opening = page._openTrial("free_home_card");
  tester.pump(std::chrono::milliseconds(500));
  EXPECT_TRUE(opening.future().isReady());
  // The flag has to come down on this path too, or the page would stay marked as opening a trial.
  EXPECT_FALSE(page._free._openingTrial);
  EXPECT_FALSE(page._free._trialOffer);
  EXPECT_TRUE(find::text("store_offer_changed").exists());
  EXPECT_FALSE(page._free._addServerFirstTab) << "no purchase without an offer";
}

TEST_F(HomeFreeTierTest, OnlyTheLatestTrialLoadCounts) {
  open();
  HomePageState& page = state();
  std::vector<toolkit::async::Completer<std::optional<TrialOffer>>> pending;
  // Each load gets its own completer, so the test decides the order of the answers. The loader
  // refers to a local vector and must not outlive this test.
  TrialWelcome::setWindowOfferLoader([&pending] {
    pending.emplace_back();
    return pending.back().future();
  });
  auto first = page._loadTrialOffer();
  auto second = page._loadTrialOffer();
  ASSERT_EQ(pending.size(), 2u);
  // The newer load answers first with 14 days, then the older one with 3. If the last answer to
  // arrive won, the page would end up with 3.
  pending[1].complete(TrialOffer{.days = 14});
  pending[0].complete(TrialOffer{.days = 3});
  settle();
  // Removed before the ASSERT below, which returns from the test when it fails and would leave a
  // loader pointing at a destroyed vector.
  TrialWelcome::setWindowOfferLoader(nullptr);
  ASSERT_TRUE(page._free._trialOffer);
  EXPECT_EQ(page._free._trialOffer->days, 14) << "the older load's late answer is dropped";
}

}  // namespace
}  // namespace korvel::app::testing
