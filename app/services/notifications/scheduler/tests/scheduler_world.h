#pragma once

// The reminder scheduler's world on virtual time: the app's loop and clock, preferences in
// memory, the notifier over a notification centre in memory (SimLocalNotifications), and
// the API client whose requests the test backend's own routes answer in process (services,
// suspended services, pending orders, notification preferences). A test can hold back the
// answers of one route by some virtual time, and signs in and out by owner.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/push/push_registrar.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/text/percent_encoding.h"
#include "lib/time/iso8601.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/core/fixture_file.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/services_routes.h"

namespace korvel::app::testing {

inline time::WallTime utc(std::string_view text) { return *time::toWallTime(*time::parseIso8601(text)); }

class SchedulerWorld : public AppLoopTest {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";

  SchedulerWorld() {
    clock.setWallTime(utc("2027-01-20T08:00:00Z"));
    Preferences::setStorage(storage);
    resetAll();
    // A client of this world's own adapter; the account revision and its listeners stay.
    MyAPI::dropHttpClient();
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    LocalNotifier::configure(sim);
    ReminderLog::items();  // its account listener comes before the notifier's
    await(LocalNotifier::init([](std::string, std::optional<int>) {}, nullptr));
    // No suspended service unless a test gives some.
    backend.module<korvel::testing::backend::ServicesRoutes>().setSuspended(json::Json::array());
  }
  ~SchedulerWorld() override {
    if (MyAPI::accessToken) signOut();
    executor.runUntilIdle();
    resetAll();
    MyAPI::dropHttpClient();
    ApiEndpoint::setContext({});
  }

  static void resetAll() {
    ReminderScheduler::reset();
    LocalNotifier::reset();
    NotificationSettingsStore::reset();
    PushRegistrar::reset();
    TrialAtCheckout::instance().reset();
    VpnConnectionHistory::instance().reset();
  }

  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> received = app::testing::backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    korvel::testing::backend::ReceivedRequest& in = *received;
    std::optional<toolkit::http::FakeReply> reply;
    if (in.route == "/account/info") {
      // Answered only once a test asks for it (answerAccountInfo): the account's creation time
      // is otherwise unknown.
      reply = accountInfo ? toolkit::http::FakeReply::json(200, *accountInfo)
                          : toolkit::http::FakeReply::json(404, json::Json{{"status", "error"}});
    } else if (std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(in)) {
      reply = toolkit::http::FakeReply::json(a->status, a->body);
    } else {
      reply = toolkit::http::FakeReply::json(404, json::Json{{"status", "error"}});
    }
    if (auto d = delays.find(r.method + " " + in.route); d != delays.end()) return std::move(*reply).after(d->second);
    return std::move(*reply);
  }

  static void signIn(const std::string& owner) { MyAPI::_adoptTokens(accessTokenOf(owner), "rt-" + owner); }
  static void signOut() { MyAPI::_clearTokensForAccountChange(); }

  std::size_t sent(const std::string& method, const std::string& route) const {
    std::size_t n = 0;
    for (const toolkit::http::FakeRequest& r : fake->requests()) {
      if (r.method == method && r.url.substr(0, r.url.find('?')) == kBase + route) ++n;
    }
    return n;
  }
  // One run: each run reads the suspended services once.
  std::size_t runs() const { return sent("GET", "/services/suspended"); }

  // Lets a trigger's debounce run out and the run finish.
  void settleRun() {
    executor.advance(ReminderScheduler::kDebounce);
    executor.advanceUntil([] { return !ReminderScheduler::instance().running(); }, std::chrono::minutes(1));
    executor.runUntilIdle();
  }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  std::optional<std::vector<std::string>> listOf(const std::string& owner, const std::string& base) {
    return prefs()->getStringList(base + ".owner." + owner);
  }
  // A service of the backend's account, changed in place.
  void changeService(const std::string& id, const std::function<void(json::Json&)>& change) {
    auto lock = korvel::testing::backend::lockState(backend.state());
    json::Json* service = backend.state().service(lock, id);
    ASSERT_NE(service, nullptr);
    change(*service);
  }

  // The fixture's account info; none: not found.
  void answerAccountInfo() {
    accountInfo = korvel::testing::backend::readFixture(backendSettings(), "account_info.json");
  }
  void dropAllServices() {
    auto lock = korvel::testing::backend::lockState(backend.state());
    backend.state().services(lock) = json::Json::array();
  }

  std::map<std::string, time::Duration> delays;
  std::optional<json::Json> accountInfo;
  // The backend's story starts on this world's day, so its renewals lie where they always do.
  static korvel::testing::backend::BackendSettings backendSettings() {
    korvel::testing::backend::BackendSettings settings;
    settings.storyStartDay = std::chrono::floor<std::chrono::days>(utc("2027-01-20T08:00:00Z"));
    return settings;
  }
  korvel::testing::backend::ServiceApi backend{backendSettings()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
  std::shared_ptr<plugins::SimLocalNotifications> sim = std::make_shared<plugins::SimLocalNotifications>(executor);
};

}  // namespace korvel::app::testing
