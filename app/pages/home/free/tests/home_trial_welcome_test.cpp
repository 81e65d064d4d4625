// The trial welcome on the home screen, over the production trial loader and purchase entry
// on a scripted backend: when it takes the page (a signed-in account without a service whose
// window offer has its window on), when it does not, that "later" keeps it away for the rest
// of the account revision, and what each of its choices does.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/home/free/tests/home_free_world.h"
#include "app/pages/purchase_entry/purchase_entry_flow.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/trial_welcome.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/checkout/trial/trial_welcome_banner.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;

// An eligible offer with its window on, the starting point of these tests. A test that needs
// another answer changes trial or accountInfo before the load that reads it.
constexpr const char* kWindowOffer =
    R"({"eligible": true, "days": 7, "first_charge": "2027-01-08", "price": "9.99", "currency": "USD",
        "months": 1, "offer_window": true})";

// Runs the page with the real window offer loader and purchase flow installed. Tests press the
// banner's callbacks directly, then look at the redrawn page, the picker that opened and the
// analytics events written.
class HomeTrialWelcomeTest : public HomeFreeWorld {
 protected:
  HomeTrialWelcomeTest() {
    trial = kWindowOffer;
    // Lower case on purpose: the first test expects the offer to carry "DE", so the country code
    // has to be normalised on the way.
    accountInfo = R"({"checkout_country": "de"})";
    // What the root state installs.
    TrialWelcome::setWindowOfferLoader(&TrialWelcome::loadWindowOfferNow);
    setPurchaseEntryOpener(&openPurchaseEntryFlow);
  }
  ~HomeTrialWelcomeTest() override {
    // Both hooks are static and outlive the fixture, so they are taken out again for the tests
    // that follow.
    TrialWelcome::setWindowOfferLoader(nullptr);
    setPurchaseEntryOpener(nullptr);
  }

  // Signed in and mounted, the launch's loads settled. The put-off mark lives for the process
  // and names an account revision, which each test's fresh API client counts from the start
  // again: the revision moves past one an earlier test put the welcome off in.
  void open() {
    signIn("owner-1");
    while (TrialWelcome::deferred()) MyAPI::accountRevision().raise();
    // Mounting comes last, so the launch's loads already find the signed-in account and a revision
    // in which the welcome is not put off.
    mountWithMessenger();
    settle();
  }
  // Redraws the page and looks for the welcome.
  bool welcomeShown() {
    // The tests write state fields directly, which schedules no rebuild. The empty update marks
    // the page for one, and the pump then draws it.
    state().update({});
    tester.pump();
    return find::byType<TrialWelcomeBanner>().exists();
  }
  const TrialWelcomeBannerProps& banner() {
    // Needs the welcome on screen. The reference points into the mounted widget, so fetch it again
    // after a redraw instead of keeping it.
    return dynamic_cast<const TrialWelcomeBanner&>(*tester.element(find::byType<TrialWelcomeBanner>()).widget()).props;
  }
  // The location picker the purchase opened over the page, or null.
  const ChangeLocationPageProps* picker() {
    // The pointer belongs to the mounted picker and must not be used after the picker is left.
    const ui::Finder found = find::byType<ChangeLocationPage>();
    if (found.count() == 0) return nullptr;
    return &dynamic_cast<const ChangeLocationPage&>(*tester.element(found).widget()).props;
  }
  // The signed-in account's analytics events of that name.
  std::vector<json::Json> written(const std::string& name) {
    // The marker is recorded after the events of interest, so once it is done they are written
    // too; this relies on events being written in order. The wait is bounded at 40 pumps of 50 ms,
    // two seconds of test time.
    toolkit::async::Future<void> marker = TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object());
    for (int i = 0; i < 40 && !marker.isReady(); ++i) tester.pump(std::chrono::milliseconds(50));
    tester.executor().runUntilIdle();
    // Reads owner-1's events only; those of another signed-in account would not show up here.
    return recorded.named("account_owner-1", name);
  }
  // The same account coming back from the background: the page forgets the dismissal and the
  // offer, then loads the offer again.
  void foregroundAgain() {
    // Only the page's own fields are cleared. The put-off mark of TrialWelcome stays, and that is
    // what tells "later" from a plain close.
    state().update([this] {
      state()._free._trialDismissed = false;
      state()._free._trialOffer.reset();
    });
    auto loading = state()._loadTrialOffer();
    settle();
    EXPECT_TRUE(loading.future().isReady());
  }

  RecordedEvents recorded;
};

TEST_F(HomeTrialWelcomeTest, ANewAccountWithAWindowOfferIsWelcomedInPlaceOfTheHomeScreen) {
  open();
  ASSERT_TRUE(welcomeShown()) << ::testing::PrintToString(logs.formatted());
  const TrialWelcomeBannerProps& props = banner();
  EXPECT_EQ(props.offer.price, "9.99");
  EXPECT_EQ(props.offer.checkoutCountry, "DE") << "quoted for the account's checkout country";
  EXPECT_FALSE(props.extraAction) << "the test drive offers nothing on it";
  EXPECT_FALSE(find::byKey(state()._keys._ringSlotKey).exists()) << "the welcome takes the whole page";

  const std::vector<json::Json> shown = written("trial_offer_shown");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["props"]["placement"], "first_login_fullscreen");
  EXPECT_EQ(shown[0]["props"]["product_id"], "gateway.subscription.1m");
  // Each call redraws the page, so three more draws must not add a second shown event.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(welcomeShown());
  EXPECT_EQ(written("trial_offer_shown").size(), 1u) << "once while it stays up";
}

TEST_F(HomeTrialWelcomeTest, NoWelcomeWithoutItsConditions) {
  struct Case {
    const char* name;
    std::function<void(HomePageState&)> change;
  };
  // Each case breaks a single condition of a page that otherwise shows the welcome.
  const Case cases[] = {
      {"the account has a service",
       [](HomePageState& page) { page._servicesList._services = {paidService()}; }},
      {"the account has only the free tier's service",
       [](HomePageState& page) { page._servicesList._services = {freeService()}; }},
      {"the services are still loading", [](HomePageState& page) { page._servicesList._servicesLoading = true; }},
      {"the home screen shows an error", [](HomePageState& page) { page._homeError = "network_error"; }},
      {"the offer's window is off", [](HomePageState& page) { page._free._trialOffer->offerWindow = false; }},
      {"no offer", [](HomePageState& page) { page._free._trialOffer.reset(); }},
      {"dismissed in this foreground period", [](HomePageState& page) { page._free._trialDismissed = true; }},
  };
  open();
  ASSERT_TRUE(welcomeShown());
  // A copy, because some cases change the offer in place or drop it.
  const std::optional<TrialOffer> offer = state()._free._trialOffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes whatever the previous case changed. The check before the change then proves the
    // welcome was up, so its absence afterwards is down to this case alone.
    state()._free._trialOffer = offer;
    state()._free._trialDismissed = false;
    state()._servicesList._services.clear();
    state()._servicesList._servicesLoading = false;
    state()._homeError.reset();
    ASSERT_TRUE(welcomeShown());
    c.change(state());
    EXPECT_FALSE(welcomeShown());
    EXPECT_TRUE(find::byKey(state()._keys._ringSlotKey).exists()) << "the home screen is back";
  }
  // The last case left the welcome dismissed, so the starting point is restored once more. The
  // error needs no reset here, since the loop cleared it after the case that set it.
  state()._free._trialOffer = offer;
  state()._free._trialDismissed = false;
  state()._servicesList._services.clear();
  state()._servicesList._servicesLoading = false;
  ASSERT_TRUE(welcomeShown());
  signOut();
  // The offer is put back after signing out, so the missing account is what keeps the welcome away
  // and not a missing offer.
  state()._free._trialOffer = offer;
  EXPECT_FALSE(welcomeShown()) << "signed out";
}

TEST_F(HomeTrialWelcomeTest, AnAccountInfoThatSwitchesTheWindowOffBringsNoWelcome) {
  // The offer itself still says its window is on; the account's flag overrides it.
  accountInfo = R"({"checkout_country": "DE", "trial_offer_window": false})";
  open();
  EXPECT_FALSE(state()._free._trialOffer) << "the loader asks for no window offer";
  EXPECT_FALSE(welcomeShown());
}

TEST_F(HomeTrialWelcomeTest, LaterKeepsTheWelcomeAwayForTheRestOfTheAccountRevision) {
  open();
  ASSERT_TRUE(welcomeShown());
  banner().onLater();
  EXPECT_FALSE(welcomeShown());
  EXPECT_TRUE(TrialWelcome::deferred());
  const std::vector<json::Json> deferred = written("trial_offer_deferred");
  ASSERT_EQ(deferred.size(), 1u);
  EXPECT_EQ(deferred[0]["props"]["reason"], "think_later");

  foregroundAgain();
  // The reload did bring the offer back, so the put-off mark alone explains the missing welcome.
  ASSERT_TRUE(state()._free._trialOffer) << "the offer is there again";
  EXPECT_FALSE(welcomeShown()) << "put off in this account revision";

  // Another account is welcomed again.
  signIn("owner-2");
  settle();
  // Signing in as owner-2 moved the account revision on, so the mark no longer applies, and the
  // offer is loaded anew for this account.
  foregroundAgain();
  EXPECT_FALSE(TrialWelcome::deferred());
  EXPECT_TRUE(welcomeShown());
}

TEST_F(HomeTrialWelcomeTest, CloseAndTheSystemBackPutTheWelcomeAwayForThisForegroundPeriodOnly) {
  open();
  ASSERT_TRUE(welcomeShown());
  banner().onClose();
  EXPECT_FALSE(welcomeShown());
  EXPECT_FALSE(TrialWelcome::deferred()) << "only later marks the welcome deferred";
  std::vector<json::Json> closed = written("trial_offer_closed");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]["props"]["reason"], "close_button");

  foregroundAgain();
  ASSERT_TRUE(welcomeShown()) << "closed, not put off: back after a return to the foreground";
  // Stands for the system back: the page gets to handle the pop itself, and here it closes the
  // welcome.
  ui::Navigator::of(tester.element(find::byType<TrialWelcomeBanner>())).maybePop();
  EXPECT_FALSE(welcomeShown());
  closed = written("trial_offer_closed");
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[1]["props"]["reason"], "system_back");

  // On a TV the back key leaves the page and leaves the welcome as it is.
  foregroundAgain();
  ASSERT_TRUE(welcomeShown());
  TvDevice::adoptLaunchArguments({std::string(TvDevice::kLaunchArgument)});
  ASSERT_TRUE(welcomeShown());
  ui::Navigator::of(tester.element(find::byType<TrialWelcomeBanner>())).maybePop();
  // Read while the TV mode is still on, because welcomeShown() redraws the page. The mode is
  // process-wide, so it is reset before the result is checked.
  const bool stillShown = welcomeShown();
  TvDeviceTesting::reset();
  EXPECT_TRUE(stillShown);
  // Still the two from before, the close button and the system back: the TV's back key records no
  // close.
  EXPECT_EQ(written("trial_offer_closed").size(), 2u);
}

TEST_F(HomeTrialWelcomeTest, TheTrialChoiceOpensTheTrialPurchaseEntry) {
  open();
  ASSERT_TRUE(welcomeShown());
  banner().onPrimary();
  settle();
  const ChangeLocationPageProps* opened = picker();
  ASSERT_NE(opened, nullptr) << "the trial's location picker";
  ASSERT_TRUE(opened->trialOffer);
  EXPECT_EQ(opened->trialOffer->price, "9.99");
  EXPECT_FALSE(opened->oneTimePurchase);
  EXPECT_EQ(opened->freeEntryPlacement, "hidden");
  const std::vector<json::Json> entries = written(kPurchaseEntryOpenedEvent);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["props"]["source"], "trial_banner");
  EXPECT_EQ(entries[0]["props"]["route"], "trial");
  EXPECT_EQ(entries[0]["props"]["trial"], true);
  ASSERT_EQ(written("trial_offer_started").size(), 1u);

  // Taken with the picker already open, so only reads caused by leaving it count.
  const int reads = servicesReads;
  ASSERT_TRUE(leaveLocationPicker());
  EXPECT_GT(servicesReads, reads) << "the services are loaded again";
  EXPECT_FALSE(state()._free._openingTrial);
  EXPECT_TRUE(welcomeShown()) << "nothing bought: the welcome is still there";
}

TEST_F(HomeTrialWelcomeTest, ACryptoOnlyCountryPaysOnceInstead) {
  // The offer is the same as in the other tests; the checkout country alone makes it crypto-only.
  accountInfo = R"({"checkout_country": "IR"})";
  open();
  ASSERT_TRUE(welcomeShown());
  ASSERT_TRUE(banner().offer.cryptoOnly());
  banner().onPrimary();
  settle();
  const ChangeLocationPageProps* opened = picker();
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->oneTimePurchase) << "the pay-once purchase";
  EXPECT_FALSE(opened->trialOffer);
  EXPECT_TRUE(written(kPurchaseEntryOpenedEvent).empty()) << "no trial entry";
  // The start is still recorded, but with the pay-once route, although no trial purchase entry was
  // opened.
  const std::vector<json::Json> started = written("trial_offer_started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["props"]["route"], "crypto_one_time");
  EXPECT_TRUE(leaveLocationPicker());
}

TEST_F(HomeTrialWelcomeTest, BuyOnceOpensTheOneTimePurchaseAndPutsTheWelcomeAway) {
  open();
  ASSERT_TRUE(welcomeShown());
  banner().onBuyOnce();
  settle();
  const ChangeLocationPageProps* opened = picker();
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->oneTimePurchase);
  EXPECT_FALSE(opened->trialOffer);
  EXPECT_EQ(opened->freeEntryPlacement, "hidden");
  // The purchase is tied to an account scope, which must still be the signed-in account's.
  ASSERT_TRUE(opened->accountScope);
  EXPECT_TRUE(opened->accountScope->isCurrent());
  const std::vector<json::Json> closed = written("trial_offer_closed");
  ASSERT_EQ(closed.size(), 1u);
  // Buying once counts as closing the welcome, with its own reason, and not as putting it off for
  // the account revision.
  EXPECT_EQ(closed[0]["props"]["reason"], "one_time_purchase");
  EXPECT_FALSE(TrialWelcome::deferred());

  const int reads = servicesReads;
  ASSERT_TRUE(leaveLocationPicker());
  EXPECT_GT(servicesReads, reads) << "the services are checked again";
  // Unlike the trial choice, leaving this picker without buying does not bring the welcome back.
  EXPECT_FALSE(welcomeShown());
}

TEST_F(HomeTrialWelcomeTest, AnOfferGoneByTheTimeOfTheChoiceOpensNothing) {
  open();
  ASSERT_TRUE(welcomeShown());
  // The offer is withdrawn while the welcome is already up, so the choice has to ask the backend
  // again and not rely on the offer it was drawn with.
  trial.clear();
  banner().onPrimary();
  settle();
  EXPECT_EQ(picker(), nullptr);
  EXPECT_TRUE(find::text("store_offer_changed").exists());
  EXPECT_FALSE(welcomeShown()) << "without an offer the home screen comes back";
}

}  // namespace
}  // namespace korvel::app::testing
