// Over real TLS against the local test backend: the free order's catalogue (capabilities,
// locations, saved configuration) and its defaults, and a submit that saves the chosen
// route and home country as the account's free configuration before it connects; a submit
// refused for missing notifications offers to turn them on and then submits again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/free_tier/cards/free_facts.h"
#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/pages/subscription/free_order/free_order.h"
#include "app/pages/subscription/free_order/free_order_view.h"
#include "app/pages/subscription/free_order/free_pre_offer.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/free/notifications_required/free_notifications_required_dialog.h"
#include "app/widgets/free_location_selector/free_location_selector.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "lib/json/reader.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app {
namespace {

// The backend's fixture capabilities of an account that has no free configuration yet.
json::Json freshCapabilities() {
  return json::Json{
      {"available", true},
      {"allowed_protocols", json::Json::array({"korvel-draxo"})},
      {"limits", {{"max_clients", 1}, {"rate_mbps", 10}, {"devices", 1}, {"period_days", 30}}},
      {"domestic_profiles",
       json::Json::array({json::Json{{"country_code", "DE"}, {"rules_version", "de-2026.3"},
                                     {"domains", json::Json::array({"bund.de"})}}})},
      {"default_domestic_profile", {{"rules_version", "zz-2026.3"}, {"domains", json::Json::array()}}},
      {"recommended_country_code", "DE"},
      {"recommended_entry_city_id", 11},
      {"recommended_exit_city_id", 21},
      // The free tab is offered beside the inline trial that the test account is eligible for.
      {"ui_policy", {{"show_with_trial", true}}},
      {"has_free_config", false}};
}

class FreeOrderTlsTest : public subscription_testing::SubscriptionPageTlsTest {
 protected:
  // The connection controller that the free connect runs on; it outlives the page.
  testing::ScopedConnectionState controller;

  void openOnFree() {
    world().open({.package = catalogPackage("501"), .initialFreeTab = true, .offerFreeChoice = true});
    ASSERT_TRUE(world().settle([&] {
      SubscriptionPageState& page = world().page();
      return page._freeCapabilities.has_value() && !page._freeLocations.empty() && !page._freeCatalogLoading;
    }));
  }
};

TEST_F(FreeOrderTlsTest, TheRouteStartsAtHomeAndLeavesThroughTheRecommendedExit) {
  server->freeVpn().setCapabilities(freshCapabilities());
  server->freeVpn().setSavedConfiguration(std::nullopt);
  openOnFree();
  SubscriptionPageState& page = world().page();
  ASSERT_TRUE(page._freePolicy.has_value());
  EXPECT_EQ(page._freePolicy->countryCode, "DE");
  EXPECT_EQ(page._freeSelectedIds, (std::vector<int>{11, 21}));
  EXPECT_TRUE(page._freeChoiceOffered);
  EXPECT_TRUE(freeChoiceEligible(page));
  // Exits leave the home country and skip unavailable places (Helsinki is down).
  std::vector<std::int64_t> exits;
  for (const FreeVpnLocation& exit : freeExits(page)) exits.push_back(exit.cityId);
  EXPECT_EQ(exits, (std::vector<std::int64_t>{21, 41}));
}

TEST_F(FreeOrderTlsTest, ASavedRouteIsKeptOnlyWhenEveryCityIsLoaded) {
  struct Case {
    const char* saved;
    std::vector<int> route;
  };
  const std::vector<Case> cases = {
      {R"({"city_ids": [41], "domestic_country_code": "DE"})", {41}},
      {R"({"city_ids": [11, 99], "domestic_country_code": "DE"})", {11, 21}},  // 99 is no location
      {R"({"city_ids": [11, 21, 41], "domestic_country_code": "DE"})", {11, 21}},
  };
  server->freeVpn().setCapabilities(freshCapabilities());
  for (const Case& c : cases) {
    server->freeVpn().setSavedConfiguration(json::parse(c.saved).value());
    openOnFree();
    EXPECT_EQ(world().page()._freeSelectedIds, c.route) << c.saved;
    world().navigator().pop();
    ASSERT_TRUE(world().settle([&] { return !world().isOpen(); }));
  }
}

TEST_F(FreeOrderTlsTest, SubmitSavesTheRouteAndHomeCountryAsTheFreeConfiguration) {
  server->freeVpn().setCapabilities(freshCapabilities());
  server->freeVpn().setSavedConfiguration(std::nullopt);
  openOnFree();
  toolkit::async::Task<void> submitting = submitFreeOrder(world().page().self(), false);
  ASSERT_TRUE(world().settle([&] { return submitting.isReady(); }, std::chrono::seconds(40)));
  const std::optional<json::Json> saved = server->freeVpn().savedConfiguration();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)["city_ids"], json::parse("[11,21]").value());
  EXPECT_EQ((*saved)["domestic_country_code"], json::Json("DE"));
  // This world has no tunnel runner: the connect fails after the save, which the page tells
  // and which never closes it as if connected.
  EXPECT_FALSE(world().page()._freeSubmitting);
  EXPECT_TRUE(world().page()._freeError.has_value());
  EXPECT_FALSE(world().closed.isReady());
}

class FreeOrderNotificationsTlsTest : public FreeOrderTlsTest {
 protected:
  // Opens on the free tariff as a submit refused for missing notifications leaves it (this
  // world has no tunnel runner, so the refusal is put in place as the submit would), and
  // opens the dialog from the problem card's enable action.
  void openRefusedForNotifications() {
    server->freeVpn().setCapabilities(freshCapabilities());
    server->freeVpn().setSavedConfiguration(std::nullopt);
    openOnFree();
    SubscriptionPageState& page = world().page();
    page.rebuild([&] { setFreeProblem(page, FreeVpnError{.reason = "free_notifications_required"}); });
    ASSERT_TRUE(world().settle([&] { return world().shows(freeProblemActionKey(FreeProblemAction::notifications)); }));
    EXPECT_FALSE(world().shows(freeProblemActionKey(FreeProblemAction::retry)));
    world().tap(freeProblemActionKey(FreeProblemAction::notifications));
    ASSERT_TRUE(world().settle([&] { return world().shows(FreeNotificationsRequiredDialog::kEnableKey); }));
  }

  std::size_t configSaves() const { return server->requestCount("PUT", "/free-vpn/config"); }

  NotificationSettings storedSettings() {
    toolkit::async::Future<NotificationSettings> loading = NotificationSettingsStore::load(ReminderAccount::capture());
    EXPECT_TRUE(world().settle([&] { return loading.isReady(); }));
    return loading.value();
  }
};

TEST_F(FreeOrderNotificationsTlsTest, EnablingNotificationsSavesThemAndSubmitsAgain) {
  openRefusedForNotifications();
  world().screenshot("free_order_notifications_dialog");
  world().tap(FreeNotificationsRequiredDialog::kEnableKey);
  // The order goes again: the route is saved before the connect.
  ASSERT_TRUE(world().settle([&] { return configSaves() == 1u && !world().page()._freeSubmitting; },
                             std::chrono::seconds(60)));
  EXPECT_FALSE(world().shows(FreeNotificationsRequiredDialog::kKey));
  const NotificationSettings settings = storedSettings();
  EXPECT_TRUE(settings.allEnabledForFree());
  EXPECT_TRUE(settings.permissionRequested());
  EXPECT_GE(server->requestCount("PUT", "/account/notification-settings"), 1u);
}

TEST_F(FreeOrderNotificationsTlsTest, ClosingTheDialogSubmitsNothing) {
  openRefusedForNotifications();
  world().tap(FreeNotificationsRequiredDialog::kCloseKey);
  ASSERT_TRUE(world().settle([&] { return !world().shows(FreeNotificationsRequiredDialog::kKey); }));
  world().advance(std::chrono::seconds(5));
  EXPECT_EQ(configSaves(), 0u);
  EXPECT_FALSE(world().page()._freeSubmitting);
  EXPECT_FALSE(storedSettings().permissionRequested());
  EXPECT_EQ(server->requestCount("PUT", "/account/notification-settings"), 0u);
  EXPECT_EQ(world().page()._freeError->reason, "free_notifications_required");
  EXPECT_TRUE(world().shows(freeProblemActionKey(FreeProblemAction::notifications)));
}

// The free tier's own parts: its facts block, and the selectors whose sheets choose the home
// country and the exit.
class FreeOrderSelectorsTlsTest : public FreeOrderTlsTest {
 protected:
  // Opens the sheet of the selector keyed `selectorKey` and picks its row `index`.
  void pick(const std::string& selectorKey, std::size_t index) {
    namespace ui = toolkit::ui;
    const ui::Finder button = ui::find::descendant(ui::find::byKey(ui::ValueKey<std::string>::make(selectorKey)),
                                                   ui::find::byKey(ui::ValueKey<std::string>::make(
                                                       FreeLocationSelectorButton::kButtonKey)));
    ASSERT_EQ(button.count(), 1u) << selectorKey;
    world().advance(std::chrono::seconds(1));
    world().ensureVisible(button);
    world().tester().tap(button);
    const std::string row = FreeLocationSelectorButton::kRowKeyPrefix + std::to_string(index);
    ASSERT_TRUE(world().settle([&] { return world().shows(row); })) << row;
    world().tap(row);
    ASSERT_TRUE(world().settle([&] { return !world().shows(row); }));
  }
};

TEST_F(FreeOrderSelectorsTlsTest, TheSheetsChooseTheExitAndTheHomeCountry) {
  server->freeVpn().setCapabilities(freshCapabilities());
  server->freeVpn().setSavedConfiguration(std::nullopt);
  openOnFree();
  SubscriptionPageState& page = world().page();
  EXPECT_TRUE(world().shows(FreeFactsBlock::kKey));
  EXPECT_TRUE(world().shows(kFreeOrderDirectSelectorKey));
  ASSERT_EQ(page._freeSelectedIds, (std::vector<int>{11, 21}));

  // Exits are Amsterdam and Moscow: the second keeps the entry at home.
  pick(freeOrderExitSelectorKey(page), 1);
  EXPECT_EQ(page._freeSelectedIds, (std::vector<int>{11, 41}));
  world().screenshot("free_order_exit_chosen");

  // Home countries: Germany (its own policy), then the default ones, Russia first. A new home
  // country makes a new route: an entry there and an exit abroad.
  pick(kFreeOrderDirectSelectorKey, 1);
  ASSERT_TRUE(page._freePolicy.has_value());
  EXPECT_EQ(page._freePolicy->countryCode, "RU");
  EXPECT_EQ(page._freeSelectedIds, (std::vector<int>{41, 21}));
  EXPECT_TRUE(world().shows(freeOrderExitSelectorKey(page)));
}

TEST_F(FreeOrderSelectorsTlsTest, WhileSubmittingTheSelectorsDoNotOpen) {
  server->freeVpn().setCapabilities(freshCapabilities());
  server->freeVpn().setSavedConfiguration(std::nullopt);
  openOnFree();
  SubscriptionPageState& page = world().page();
  page.rebuild([&] { page._freeSubmitting = true; });
  world().advance(std::chrono::seconds(1));
  namespace ui = toolkit::ui;
  const ui::Finder button = ui::find::descendant(ui::find::byKey(ui::ValueKey<std::string>::make(freeOrderExitSelectorKey(page))),
                                                 ui::find::byKey(ui::ValueKey<std::string>::make(
                                                     FreeLocationSelectorButton::kButtonKey)));
  world().ensureVisible(button);
  world().tester().tap(button);
  world().advance(std::chrono::seconds(1));
  EXPECT_FALSE(world().shows(FreeLocationSelectorButton::kRowKeyPrefix + std::string("0")));
  page.rebuild([&] { page._freeSubmitting = false; });
}

// Before an account's first free connect the page offers the paid tariffs once more.
class FreeOrderPreOfferTlsTest : public FreeOrderTlsTest {
 protected:
  void SetUp() override {
    FreeOrderTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    json::Json capabilities = freshCapabilities();
    capabilities["ui_policy"]["pre_connect_offer_enabled"] = true;
    server->freeVpn().setCapabilities(capabilities);
    server->freeVpn().setSavedConfiguration(std::nullopt);
  }
  std::size_t configSaves() const { return server->requestCount("PUT", "/free-vpn/config"); }
  void submit() {
    world().tap(kFreeOrderSubmitKey);
    world().advance(std::chrono::seconds(1));
  }
};

TEST_F(FreeOrderPreOfferTlsTest, APaidChoiceLeavesFreeAndContinuingConnects) {
  openOnFree();
  submit();
  ASSERT_TRUE(world().settle([&] { return world().shows(FreePreConnectOfferDialog::kKey); }));
  world().screenshot("free_order_pre_offer");
  world().tap(FreePreConnectOfferDialog::kPersonalKey);
  ASSERT_TRUE(world().settle([&] { return !world().shows(FreePreConnectOfferDialog::kKey); }));
  EXPECT_FALSE(world().page()._freeTariff) << "the personal tariff is selected";
  EXPECT_FALSE(world().page()._freePreOfferAccepted);
  world().advance(std::chrono::seconds(3));
  EXPECT_EQ(configSaves(), 0u);

  selectFreeTariff(world().page());
  ASSERT_TRUE(world().settle([&] { return world().shows(kFreeOrderSubmitKey); }));
  submit();
  ASSERT_TRUE(world().settle([&] { return world().shows(FreePreConnectOfferDialog::kContinueKey); }));
  world().tap(FreePreConnectOfferDialog::kContinueKey);
  ASSERT_TRUE(world().settle([&] { return configSaves() == 1u && !world().page()._freeSubmitting; },
                             std::chrono::seconds(60)));
  EXPECT_TRUE(world().page()._freePreOfferAccepted);

  // Accepted once: the next submit goes straight on.
  submit();
  ASSERT_TRUE(world().settle([&] { return configSaves() == 2u && !world().page()._freeSubmitting; },
                             std::chrono::seconds(60)));
  EXPECT_FALSE(world().shows(FreePreConnectOfferDialog::kKey));
}

TEST_F(FreeOrderPreOfferTlsTest, TheOfferIsShownOnlyWhenThePolicyAsksForIt) {
  json::Json capabilities = freshCapabilities();
  capabilities["ui_policy"]["pre_connect_offer_enabled"] = false;
  server->freeVpn().setCapabilities(capabilities);
  openOnFree();
  EXPECT_FALSE(freeOrderWantsPreOffer(world().page(), false));
  submit();
  ASSERT_TRUE(world().settle([&] { return configSaves() == 1u && !world().page()._freeSubmitting; },
                             std::chrono::seconds(60)));
  EXPECT_FALSE(world().shows(FreePreConnectOfferDialog::kKey));

  // With the policy on, a takeover and an account that already has a free configuration skip
  // it as well.
  SubscriptionPageState& page = world().page();
  page._freeCapabilities->uiPolicy.preConnectOfferEnabled = true;
  EXPECT_TRUE(freeOrderWantsPreOffer(page, false));
  EXPECT_FALSE(freeOrderWantsPreOffer(page, true));
  page._freeCapabilities->hasFreeConfig = true;
  EXPECT_FALSE(freeOrderWantsPreOffer(page, false));
}

TEST_F(FreeOrderTlsTest, AnAccountWithAFreeConfigurationIsNotOfferedTheFreeTab) {
  json::Json capabilities = freshCapabilities();
  capabilities["has_free_config"] = true;
  server->freeVpn().setCapabilities(capabilities);
  world().open({.package = catalogPackage("501"), .initialFreeTab = true, .offerFreeChoice = true});
  ASSERT_TRUE(world().settle([&] { return world().page()._freeCapabilities.has_value() && !world().page()._freeCatalogLoading; }));
  EXPECT_FALSE(freeChoiceEligible(world().page()));
}

}  // namespace
}  // namespace korvel::app
