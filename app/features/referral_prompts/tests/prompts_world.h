#pragma once

// The world of the referral prompts' tests: the home page's harness (the widget tester on
// virtual time, the real connection controller on the fake runner, fresh preferences) with
// the signed-in API client whose requests the test backend's own routes answer in process
// (the referral summary among them), the analytics journal of the test's own, and a host for
// one prompt under a snack bar messenger and a root navigator.
//
//   class MyTest : public PromptsWorld {};
//   host(FreeCommunityCard::create({.serviceId = "free:1"}));
//   referral().updateSummary({{"link", "https://korvelvpn.test/r/KRVL2346"}});
//   EXPECT_EQ(events("free_community_click").size(), 1u);

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/referral_prompts/after_payment/invite_after_payment.h"
#include "app/main/root/app_route_table.h"
#include "app/pages/home/state/tests/home_page_harness.h"
#include "app/services/account/invite_offer_banner.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/preferences/preferences.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/in_process_backend.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/billing/referral_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

namespace backend = korvel::testing::backend;

class PromptsWorld : public HomePageHarness {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  static inline const std::string kOwner = "owner-7";
  // A referral link on the product's own web host.
  static inline const std::string kOwnLink = "https://korvelvpn.test/r/KRVL2346";

  PromptsWorld() {
    // The prompts open the referral page by name, as in the app.
    defineAppRoutes();
    MyAPI::reset();
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), http));
    http->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    InviteAfterPayment::instance()._forgetRun();
    InviteOfferBanner::serverEnabled().setValue(true);
    referral().updateSummary({{"link", kOwnLink}, {"rate_bps", 1500}});
    signInAs(kOwner);
  }
  ~PromptsWorld() override {
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.executor().runUntilIdle();
    InviteAfterPayment::instance()._forgetRun();
    InviteOfferBanner::serverEnabled().setValue(true);
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  void signInAs(const std::string& owner) {
    MyAPI::_adoptTokens(accessTokenOf(owner), std::string("rt-") + owner);
  }

  backend::ReferralRoutes& referral() { return _backend.module<backend::ReferralRoutes>(); }
  std::size_t summaryReads() const { return http->requestCount("GET", kBase + "/referral"); }

  // `prompt` under a snack bar messenger, in a new root navigator, with texts that answer
  // their keys.
  void host(toolkit::ui::WidgetPtr prompt) {
    navKey = toolkit::ui::GlobalKey::make("root navigator");
    tester.pumpWidget(toolkit::ui::Localizations::create(
        {.localizations = keyTexts(),
         .child = toolkit::ui::SnackBarMessenger::create(
             {.child = toolkit::ui::Navigator::create({.key = navKey, .routes = {{"/", [prompt](toolkit::ui::BuildContext&) {
                                                                                    return prompt;
                                                                                  }}}})})}));
    settle();
  }
  toolkit::ui::NavigatorState& navigator() { return *navKey->currentState<toolkit::ui::NavigatorState>(); }
  std::string topRoute() { return navigator().currentRoute()->settings().name; }

  void settle(int steps = 10) {
    for (int i = 0; i < steps; ++i) tester.pump(std::chrono::milliseconds(100));
  }
  bool shows(const std::string& key) const {
    return toolkit::ui::find::byKey(toolkit::ui::ValueKey<std::string>::make(key)).exists();
  }
  void tapKey(const std::string& key) {
    ASSERT_TRUE(shows(key)) << key;
    tester.tap(toolkit::ui::find::byKey(toolkit::ui::ValueKey<std::string>::make(key)));
    settle();
  }

  std::shared_ptr<Preferences> prefs() {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    for (int i = 0; i < 40 && !loading.isReady(); ++i) tester.pump(std::chrono::milliseconds(10));
    return loading.value();
  }

  // The user-action events of that name in the signed-in account's queue, once written.
  std::vector<json::Json> events(const std::string& name, const std::string& owner = kOwner) {
    tester.idle();
    const toolkit::async::Future<void> marker = TrialOfferAnalytics::recordEvent("flush_marker", json::Json::object());
    for (int i = 0; i < 100 && !marker.isReady(); ++i) tester.pump(std::chrono::milliseconds(10));
    marker.ignore();
    return recorded.named("account_" + owner, name);
  }
  // The properties of the only event of that name.
  json::Json onlyEvent(const std::string& name) {
    const std::vector<json::Json> found = events(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? json::Json::object() : found.front().value("props", json::Json::object());
  }

  static std::shared_ptr<const toolkit::l10n::Localizations> keyTexts() {
    return std::make_shared<const toolkit::l10n::Localizations>(
        toolkit::l10n::Locale("en"),
        toolkit::l10n::Translations::parse(R"({"invite_offer_discount": "-{percent}%", "invite_offer_code": "code {code}"})"),
        toolkit::l10n::Locale("en"), toolkit::l10n::Translations());
  }

  RecordedEvents recorded;
  std::shared_ptr<toolkit::http::FakeHttpAdapter> http = toolkit::http::FakeHttpAdapter::create(tester.executor());
  // Held summary answers (a delay), and a refusal of the summary.
  std::chrono::milliseconds summaryDelay{0};
  bool refuseSummary = false;

 private:
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    using toolkit::http::FakeReply;
    if (r.url.ends_with("/health")) return FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<backend::ReceivedRequest> in = backendRequestOf(r, kBase);
    if (!in) return FakeReply::json(404, json::Json::object());
    if (in->route == "/referral" && refuseSummary) {
      return FakeReply::json(500, json::Json{{"status", "error"}, {"message", "down"}});
    }
    std::optional<backend::BackendAnswer> a = _backend.answer(*in);
    FakeReply reply = a ? FakeReply::json(a->status, a->body) : FakeReply::json(404, json::Json::object());
    if (in->route == "/referral") return std::move(reply).after(summaryDelay);
    return reply;
  }

  backend::ServiceApi _backend{backend::BackendSettings{}};
};

}  // namespace korvel::app::testing
