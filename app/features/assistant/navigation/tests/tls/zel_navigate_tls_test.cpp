// The screens the assistant opens, on the app's root navigator against the local backend:
// every page is pushed as a route named with the assistant's screen name and the action shows
// completed; "home" returns to the first screen; a service or a package that is not (or no
// longer) there raises the error line; an unknown name and a superseded conversation do
// nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/features/assistant/navigation/zel_action_dispatch.h"
#include "app/features/assistant/navigation/zel_navigate.h"
#include "app/features/assistant/navigation/tests/tls/zel_navigation_world.h"
#include "app/features/assistant/transactions/zel_transactions_page.h"
#include "app/pages/settings/change_language/change_language_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/location_split/location_split_page.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/pages/settings_page/settings_page.h"
#include "app/pages/subscription/subscription_page.h"
#include "app/pages/support/support_page.h"
#include "app/widgets/notice_impression.h"
#include "lib/time/iso8601.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/split_routes.h"

namespace korvel::app {
namespace {

using namespace zel_navigation_testing;
namespace find = ui::find;

// Adds the two steps the tests repeat: running one flow to its end, and going back to the first
// screen between cases. Tests that must change something while a flow is under way call
// navigateZelAction themselves and hold its future.
class ZelNavigateTlsTest : public ZelNavigationTlsTest {
 protected:
  // Runs the flow to its end.
  void navigate(const ZelActionPtr& action, ZelNavigateOptions options = {}) {
    toolkit::async::Future<void> flow = navigateZelAction(action, *controller, std::move(options)).future();
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(frame->settle([&] { return flow.isReady(); }));
  }
  void backToFirst() {
    frame->navigator().popUntil([](const ui::Route& route) { return route.isFirst(); });
    // Waits until the first screen is on top again, so the next case does not start from the
    // screen just closed.
    frame->settle([&] { return frame->topRoute() == "/"; });
  }
};

TEST_F(ZelNavigateTlsTest, EveryScreenOpensAsARouteOfItsNameAndCompletesTheAction) {
  struct Case {
    const char* screen;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"split_tunneling", [] { return find::byType<SplitTunnelingPage>().exists(); }},
      {"transactions", [] { return find::byType<ZelTransactionsPage>().exists(); }},
      {"language", [] { return find::byType<ChangeLanguagePage>().exists(); }},
      {"account", [] { return find::byType<SettingsPage>().exists(); }},
      {"support",
       [this] {
         // The page must be there before its props can be read, and settling on the route name
         // alone does not prove which page was built.
         if (!find::byType<SupportPage>().exists()) return false;
         const SupportPageProps& props = frame->tester.widget<SupportPage>(find::byType<SupportPage>()).props;
         return props.source == SupportSource::appZel && props.category == SupportCategory::connection &&
                props.text.empty();
       }},
      {"catalog",
       [this] {
         // "catalog" and "best_location" open the same page type, so findBestOnOpen is what tells
         // the two cases apart.
         return find::byType<ChangeLocationPage>().exists() &&
                !frame->tester.widget<ChangeLocationPage>(find::byType<ChangeLocationPage>()).props.findBestOnOpen;
       }},
      {"location_split", [] { return find::byType<LocationSplitPage>().exists(); }},
      {"best_location",
       [this] {
         return find::byType<ChangeLocationPage>().exists() &&
                frame->tester.widget<ChangeLocationPage>(find::byType<ChangeLocationPage>()).props.findBestOnOpen;
       }},
  };
  int revealed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    // Each case has its own action id, because the controller keeps results by id and one case's
    // completion must not stand in for another's.
    const ZelActionPtr action = openScreen(std::string("open-") + c.screen, {{"screen", c.screen}});
    navigate(action, {.revealNavigation = [&] { ++revealed; }});
    ASSERT_TRUE(frame->settle([&] { return frame->topRoute() == c.screen; }));
    EXPECT_TRUE(c.shown());
    // Completion is read through shownStatus and not from `action`, which is const and keeps the
    // status it was made with.
    EXPECT_EQ(shownStatus(action), zel_status::completed);
    backToFirst();
  }
  // The counter runs over the whole loop: eight cases must give eight calls, so a screen that
  // skips the hook makes the total fall short.
  EXPECT_EQ(revealed, static_cast<int>(std::size(cases))) << "the panel makes room before each screen";
}

TEST_F(ZelNavigateTlsTest, HomeAndServicesWithoutAServiceReturnToTheFirstScreen) {
  // The third form sends service_id as null, which zelTextParameter reads as none, so it must
  // behave like the second, where the member is absent.
  for (const json::Json& parameters : {json::Json{{"screen", "home"}}, json::Json{{"screen", "services"}},
                                       json::Json{{"screen", "services"}, {"service_id", nullptr}}}) {
    SCOPED_TRACE(parameters.dump());
    // Without another screen on top, "/" would be the top route from the start and the check below
    // would pass even if nothing happened.
    frame->pushScreen("elsewhere");
    const ZelActionPtr action = openScreen("home-" + parameters.dump(), parameters);
    navigate(action);
    ASSERT_TRUE(frame->settle([&] { return frame->topRoute() == "/"; }));
    EXPECT_EQ(shownStatus(action), zel_status::completed);
  }
}

TEST_F(ZelNavigateTlsTest, AServiceOpensItsSettingsByItsIdInTextFormAndAMissingOneRaisesTheErrorLine) {
  {
    // The lock lives only in this block, so it is not held while the flow below talks to the
    // backend.
    auto lock = korvel::testing::backend::lockState(api().state());
    api().state().services(lock).push_back(
        {{"id", "42"}, {"status", "active"}, {"location", "Oslo, NO"}, {"flag", "no"}, {"vpn_tier", "personal"}});
  }
  // The id is the number 42 here while the backend's record holds the text "42"; they match only
  // because the parameter is turned into text first.
  const ZelActionPtr numbered = openScreen("svc-42", {{"screen", "services"}, {"service_id", 42}});
  navigate(numbered);
  ASSERT_TRUE(frame->settle([&] { return frame->topRoute() == "services"; }));
  ASSERT_TRUE(find::byType<ServerSettingsPage>().exists());
  EXPECT_EQ(frame->tester.widget<ServerSettingsPage>(find::byType<ServerSettingsPage>()).props.service->id(), "42");
  EXPECT_EQ(shownStatus(numbered), zel_status::completed);
  backToFirst();

  // No service has the id 77. The flow still ends normally: the failure shows as an error key on
  // the controller, and the action stays pending, not completed.
  const ZelActionPtr missing = openScreen("svc-77", {{"screen", "services"}, {"service_id", "77"}});
  navigate(missing);
  EXPECT_EQ(frame->topRoute(), "/");
  EXPECT_EQ(controller->errorKey(), "zel_service_unavailable");
  EXPECT_EQ(shownStatus(missing), zel_status::pending);

  // Two services answering to the same id: neither is opened.
  controller->reset();
  {
    // Joins the "42" added at the top of the test, so the lookup now finds two records, one in
    // Oslo and one in Riga.
    auto lock = korvel::testing::backend::lockState(api().state());
    api().state().services(lock).push_back(
        {{"id", "42"}, {"status", "active"}, {"location", "Riga, LV"}, {"flag", "lv"}, {"vpn_tier", "personal"}});
  }
  // The same id opened its settings earlier in this test; only the second record makes the
  // difference.
  const ZelActionPtr twice = openScreen("svc-42-twice", {{"screen", "services"}, {"service_id", "42"}});
  navigate(twice);
  EXPECT_EQ(frame->topRoute(), "/");
  // This is the key the missing service raised too, which is why the controller is reset between
  // the two parts.
  EXPECT_EQ(controller->errorKey(), "zel_service_unavailable");
}

TEST_F(ZelNavigateTlsTest, UnreadableLocationSplitDataRaisesTheErrorLine) {
  // The presets become an object with one member where a list is expected, so the page's data
  // cannot be read and no route is pushed.
  api().module<korvel::testing::backend::SplitRoutes>().setPresets(json::Json{{"not", "a list"}});
  const ZelActionPtr action = openScreen("split", {{"screen", "location_split"}});
  navigate(action);
  EXPECT_EQ(frame->topRoute(), "/");
  EXPECT_EQ(controller->errorKey(), "zel_service_unavailable");
  EXPECT_EQ(shownStatus(action), zel_status::pending);
}

TEST_F(ZelNavigateTlsTest, RestoringPurchasesFloatsTheStoresAnswerAndPushesNoScreen) {
  const ZelActionPtr action = openScreen("restore", {{"screen", "restore_purchases"}});
  navigate(action);
  EXPECT_EQ(frame->topRoute(), "/");
  // The notice is waited for separately, as the flow may end before the message is on screen.
  ASSERT_TRUE(frame->settle([] { return find::byType<NoticeImpression>().exists(); }))
      << "this platform's store answers with its failure, shown as a floating message";
  const NoticeImpressionProps& notice = frame->tester.widget<NoticeImpression>(find::byType<NoticeImpression>()).props;
  EXPECT_EQ(notice.reason, "restore_failed");
  EXPECT_EQ(notice.severity, "error");
  EXPECT_EQ(notice.presentation, "snackbar");
  // The action completes although the store answered with a failure: completed means the restore
  // was run, not that it brought anything back.
  EXPECT_EQ(shownStatus(action), zel_status::completed);
}

TEST_F(ZelNavigateTlsTest, APackageOfTheCatalogueOpensItsPurchasePageAndAChangedOneRaisesTheErrorLine) {
  struct Case {
    const char* name;
    json::Json parameters;
    // The term in months the page must open on; nullopt means it must get no preset.
    std::optional<int> term;
  };
  // The package id comes once as a number and once as text, and both must reach the page as "201".
  // Pricing "201-m" leads to a term of 1, while leaving the pricing out must not make the flow
  // pick one.
  const Case opened[] = {
      {"with its pricing", {{"screen", "catalog"}, {"package_id", 201}, {"pricing_id", "201-m"}}, 1},
      {"without a pricing, no preset term", {{"screen", "catalog"}, {"package_id", "201"}}, std::nullopt},
  };
  for (const Case& c : opened) {
    SCOPED_TRACE(c.name);
    const ZelActionPtr action = openScreen(std::string("pkg-") + c.name, c.parameters);
    navigate(action);
    ASSERT_TRUE(frame->settle([&] { return frame->topRoute() == "catalog"; }));
    ASSERT_TRUE(find::byType<SubscriptionPage>().exists());
    const SubscriptionPageProps& props = frame->tester.widget<SubscriptionPage>(find::byType<SubscriptionPage>()).props;
    EXPECT_EQ(props.package.id, "201");
    // The action names neither country nor city; both must come from the place in the catalogue
    // where the package was found.
    EXPECT_EQ(props.countryCode, "nl");
    EXPECT_EQ(props.cityId, "ams");
    EXPECT_EQ(props.initialTermMonths, c.term);
    EXPECT_EQ(shownStatus(action), zel_status::completed);
    backToFirst();
  }

  // In the second case package 201 does exist, so the unknown pricing "201-x" alone must stop the
  // page from opening.
  const Case changed[] = {
      {"a package no longer there", {{"screen", "catalog"}, {"package_id", "no-such-package"}}, std::nullopt},
      {"a pricing the package lacks", {{"screen", "catalog"}, {"package_id", "201"}, {"pricing_id", "201-x"}}, std::nullopt},
  };
  for (const Case& c : changed) {
    SCOPED_TRACE(c.name);
    // Both cases expect the same error key, so each starts from a reset controller and has to
    // raise it itself.
    controller->reset();
    const ZelActionPtr action = openScreen(std::string("pkg-") + c.name, c.parameters);
    navigate(action);
    EXPECT_EQ(frame->topRoute(), "/");
    EXPECT_EQ(controller->errorKey(), "zel_catalog_changed");
    EXPECT_EQ(shownStatus(action), zel_status::pending);
  }
}

TEST_F(ZelNavigateTlsTest, AnUnknownNameOrASupersededConversationOpensNothing) {
  // "Support" differs from a real name only in its capital, so this also shows that names are
  // compared exactly. ZelAction::fromJson refuses such names when it reads a reply; here
  // navigation has to ignore them itself.
  for (const char* unknown : {"Support", "settings", "SupportPage", ""}) {
    SCOPED_TRACE(unknown);
    const ZelActionPtr action = openScreen(std::string("unknown-") + unknown, {{"screen", unknown}});
    navigate(action);
    EXPECT_EQ(frame->topRoute(), "/");
    EXPECT_EQ(shownStatus(action), zel_status::pending);
  }

  // The conversation is reset while the service list is read: the flow ends without effect.
  const ZelActionPtr action = openScreen("svc-reset", {{"screen", "services"}, {"service_id", "77"}});
  // The flow is started by hand because navigate() would run it to its end before the reset could
  // happen. Service 77 does not exist, so a flow that carried on regardless would show itself by
  // raising "zel_service_unavailable".
  toolkit::async::Future<void> flow = navigateZelAction(action, *controller, {}).future();
  controller->reset();
  ASSERT_TRUE(frame->settle([&] { return flow.isReady(); }));
  EXPECT_EQ(frame->topRoute(), "/");
  EXPECT_FALSE(controller->errorKey().has_value()) << "no error for a conversation that is gone";

  // A panel that went away meanwhile: the same.
  bool panel = true;
  const ZelActionPtr gone = openScreen("svc-gone", {{"screen", "services"}, {"service_id", "77"}});
  // panelExists captures `panel` by reference, so the flow sees the change made after it started.
  // The variable has to outlive the flow, which the settle below waits for.
  toolkit::async::Future<void> second =
      navigateZelAction(gone, *controller, {.panelExists = [&] { return panel; }}).future();
  panel = false;
  ASSERT_TRUE(frame->settle([&] { return second.isReady(); }));
  // The controller is not reset this time, so the vanished panel is the only thing that keeps the
  // error from being raised.
  EXPECT_FALSE(controller->errorKey().has_value());
}

TEST_F(ZelNavigateTlsTest, TheMainButtonOpensScreensAndConfirmsServerActionsOrdersAfterTheCheckoutContext) {
  auto& routes = api().module<korvel::testing::backend::AssistantRoutes>();
  // Both kinds can share one set of parameters because ZelAction::fromJson checks parameters only
  // for screens and protocols. It does insist on requires_confirmation being true for server
  // kinds. The expiry is an hour after zelNow(), so the action is still pending when pressed.
  const auto serverAction = [](const std::string& id, const std::string& kind) {
    return json::Json{{"id", id},
                      {"kind", kind},
                      {"title", "Do " + id},
                      {"description", ""},
                      {"status", "pending"},
                      {"requires_confirmation", true},
                      {"parameters", {{"payment_method", "paypal"}, {"service_id", "42"}}},
                      {"expires_at", time::formatIso8601(zelNow() + std::chrono::hours(1))},
                      {"result", nullptr}};
  };
  const json::Json label = serverAction("s1", "service_change_label");
  const json::Json order = serverAction("o1", "order_create");
  // The backend holds the same two records that the presses below parse, so the ids in the
  // confirmations are ones it knows.
  routes.addMessage(api().state(), {{"id", "m1"}, {"role", "assistant"}, {"text", "offer"},
                                    {"actions", json::Json::array({label, order})}});

  int ends = 0;
  // The label change goes first and the order second; the checkout context is looked at after
  // both.
  for (const json::Json& record : {label, order}) {
    SCOPED_TRACE(record["kind"].get<std::string>());
    toolkit::async::Future<void> flow =
        runZelAction(ZelAction::fromJson(record), *controller, {.atEnd = [&] { ++ends; }}).future();
    ASSERT_TRUE(frame->settle([&] { return flow.isReady(); }));
    // A confirmed action leaves its result with the controller under the action's own id.
    EXPECT_TRUE(controller->actionResults().contains(record["id"].get<std::string>()));
  }
  // One confirmation for each press: two in all, with none sent twice.
  EXPECT_EQ(routes.bodies("confirm").size(), 2u);
  // atEnd must run once for each flow, so a count of 1 or 3 would mean a missed or repeated call.
  EXPECT_EQ(ends, 2);
  ASSERT_TRUE(controller->checkoutContext().has_value()) << "the order resolved how checkout works first";
  EXPECT_EQ(controller->checkoutContext()->installChannel, "none");

  const ZelActionPtr open = openScreen("open-support", {{"screen", "support"}});
  // The same entry point takes an action the app carries out itself. The options are empty here,
  // so the flow must also work without an atEnd.
  toolkit::async::Future<void> flow = runZelAction(open, *controller, {}).future();
  // Waits for the flow and the route together, since either may be ready first.
  ASSERT_TRUE(frame->settle([&] { return flow.isReady() && frame->topRoute() == "support"; }));
  EXPECT_EQ(shownStatus(open), zel_status::completed);
}

}  // namespace
}  // namespace korvel::app
