#include "app/services/notifications/notifier/local_notifier.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/notifier/tests/local_notifier_fixture.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using plugins::NotificationResponse;
using plugins::NotificationResponseType;
using plugins::ShownNotification;
using toolkit::async::Completer;
using toolkit::async::Future;

// A desktop that answers each notification only when the test says so.
class HeldNotifications final : public plugins::LocalNotifications {
 public:
  explicit HeldNotifications(toolkit::async::Executor& executor) : _executor(executor) {}
  Future<bool> initialize(plugins::NotificationAppIdentity, ResponseListener) override {
    return toolkit::async::makeReadyFuture(true);
  }
  Future<void> show(plugins::NotificationRequest n) override {
    started.push_back(std::to_string(n.id) + ":" + n.title + ":" + n.body);
    answers.emplace_back(_executor);
    return answers.back().future();
  }
  Future<void> scheduleAt(plugins::NotificationRequest, time::WallTime) override {
    return toolkit::async::makeReadyFuture();
  }
  Future<void> cancel(int) override { return toolkit::async::makeReadyFuture(); }
  Future<std::vector<int>> pendingIds() override { return toolkit::async::makeReadyFuture(std::vector<int>{}); }
  Future<std::vector<int>> deliveredIds() override { return toolkit::async::makeReadyFuture(std::vector<int>{}); }
  Future<std::optional<NotificationResponse>> launchDetails() override {
    return toolkit::async::makeReadyFuture(std::optional<NotificationResponse>{});
  }
  bool supported() const override { return true; }

  std::vector<std::string> started;
  std::deque<Completer<void>> answers;

 private:
  toolkit::async::Executor& _executor;
};

using LocalNotifierTest = testing::LocalNotifierFixture;

TEST_F(LocalNotifierTest, ShowsWithTheDefaultIdAndPayloadAndATapReachesTheCallback) {
  initNotifier();
  await(LocalNotifier::showNow("Your VPN is ready", "KorvelVPN"));
  await(LocalNotifier::showNow({.text = "Connected", .title = "KorvelVPN", .id = 92010, .payload = "vpn"}));
  EXPECT_EQ(sim->shown(), (std::vector<ShownNotification>{{42000, "KorvelVPN", "Your VPN is ready", "home"},
                                                          {92010, "KorvelVPN", "Connected", "vpn"}}));
  ASSERT_TRUE(sim->tap(42000));
  executor.runUntilIdle();
  EXPECT_EQ(tapped, (std::vector<std::string>{"home#42000"}));
}

TEST_F(LocalNotifierTest, BlockRuleIdsAndPayloadsAreRefusedByShowNow) {
  initNotifier();
  struct Case {
    const char* name;
    int id;
    const char* payload;
  };
  for (const Case& c : {Case{"block id", 43010, "home"}, Case{"last block id", 43063, "home"},
                        Case{"block payload", 42000, R"({"kind":"blocked_site_native_v1"})"}}) {
    SCOPED_TRACE(c.name);
    Future<void> refused = settle(LocalNotifier::showNow("t", "b", c.id, c.payload));
    ASSERT_NE(refused.error(), nullptr);
    EXPECT_EQ(toolkit::async::messageOf(refused.error()), "Block notices require original owner custody");
  }
  EXPECT_TRUE(sim->shown().empty());
}

TEST_F(LocalNotifierTest, EachNotificationWaitsForTheOnesBeforeItAndAFailureDoesNotStopTheQueue) {
  auto held = std::make_shared<HeldNotifications>(executor);
  LocalNotifier::configure(held);
  Future<void> first = LocalNotifier::showNow("one", "T", 1);
  Future<void> second = LocalNotifier::showNow("two", "T", 2);
  Future<void> third = LocalNotifier::showNow("three", "T", 3);
  executor.runUntilIdle();
  EXPECT_EQ(held->started, (std::vector<std::string>{"1:T:one"})) << "the others wait";

  held->answers[0].completeError(std::make_exception_ptr(std::runtime_error("refused")));
  executor.runUntilIdle();
  ASSERT_TRUE(first.isReady());
  EXPECT_NE(first.error(), nullptr) << "the caller hears of the refusal";
  EXPECT_EQ(held->started, (std::vector<std::string>{"1:T:one", "2:T:two"}));
  EXPECT_FALSE(second.isReady());

  held->answers[1].complete();
  executor.runUntilIdle();
  held->answers[2].complete();
  executor.runUntilIdle();
  EXPECT_TRUE(second.isReady() && second.error() == nullptr);
  EXPECT_TRUE(third.isReady() && third.error() == nullptr);
  EXPECT_EQ(held->started.size(), 3u);
}

TEST_F(LocalNotifierTest, AScopeThatIsNoLongerCurrentByItsTurnIsNotShown) {
  auto held = std::make_shared<HeldNotifications>(executor);
  LocalNotifier::configure(held);
  MyAPI::accessToken = app::testing::accessTokenOf("acc-1");
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  Future<void> before = LocalNotifier::showNow("first", "T", 1);
  Future<void> scoped = LocalNotifier::showNow("for acc-1", "T", 2, "home", "en", scope);
  executor.runUntilIdle();
  MyAPI::accessToken = app::testing::accessTokenOf("acc-2");  // another account meanwhile
  held->answers[0].complete();
  executor.runUntilIdle();
  EXPECT_TRUE(scoped.isReady() && scoped.error() == nullptr);
  EXPECT_EQ(held->started, (std::vector<std::string>{"1:T:first"}));
}

TEST_F(LocalNotifierTest, WithoutAServiceThatTakesTheInitialisationNothingIsShown) {
  LocalNotifier::configure(nullptr);
  await(LocalNotifier::showNow("lost", "T"));
  auto unsupported = std::make_shared<plugins::SimLocalNotifications>(executor, /*supported=*/false);
  LocalNotifier::configure(unsupported);
  await(LocalNotifier::showNow("lost too", "T"));
  EXPECT_TRUE(unsupported->shown().empty());
  EXPECT_TRUE(logs.containsFragment("LocalNotifier: notification dropped, plugin not initialized: "
                            "Notification plugin initialization was refused (false)"));
  EXPECT_EQ(await(LocalNotifier::checkPermission()), NotificationPermission::unknown);
  EXPECT_TRUE(unhandled.empty());
}

// ---- initialisation and permission ----

TEST_F(LocalNotifierTest, TwoInitCallsInitialiseOnceAndTheSecondCallsCallbacksAreUsed) {
  EXPECT_EQ(await(LocalNotifier::checkPermission()), NotificationPermission::unknown);
  std::vector<std::string> first;
  Future<void> a = LocalNotifier::init([&](std::string p, std::optional<int>) { first.push_back(p); }, nullptr);
  Future<void> b = LocalNotifier::init(
      [this](std::string p, std::optional<int> id) { tapped.push_back(p + "#" + std::to_string(id.value_or(0))); },
      nullptr);
  EXPECT_TRUE(a == b) << "the second joins the running one";
  await(b);
  EXPECT_EQ(sim->initializeCalls(), 1);
  ASSERT_TRUE(sim->identity().has_value());
  EXPECT_EQ(sim->identity()->appName, "KorvelVPN");
  EXPECT_EQ(sim->identity()->appUserModelId, "app.korvelvpn");
  EXPECT_FALSE(sim->identity()->activatorId.empty());
  EXPECT_TRUE(logs.containsFragment("LocalNotifier: plugin initialized (answer true)"));
  EXPECT_EQ(await(LocalNotifier::checkPermission()), NotificationPermission::granted);
  EXPECT_EQ(await(LocalNotifier::requestPermission()), NotificationPermission::granted);

  await(LocalNotifier::showNow("t", "b"));
  ASSERT_TRUE(sim->tap(42000));
  executor.runUntilIdle();
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(tapped, (std::vector<std::string>{"home#42000"}));
}

TEST_F(LocalNotifierTest, ARefusedInitialisationFailsInitAndTheNextShowTriesAgain) {
  sim->answerInitialize(false);
  Future<void> refused = settle(LocalNotifier::init(nullptr, nullptr));
  ASSERT_NE(refused.error(), nullptr);
  EXPECT_EQ(toolkit::async::messageOf(refused.error()), "Notification plugin initialization was refused (false)");
  EXPECT_TRUE(logs.containsFragment("LocalNotifier.init failed: Notification plugin initialization was refused (false)"));

  // Every show tries again; a desktop that keeps refusing is told on the terminal once.
  for (int i = 0; i < 3; ++i) await(LocalNotifier::showNow("dropped", "T"));
  EXPECT_EQ(sim->initializeCalls(), 4);
  const auto warnings = [&](std::string_view fragment) {
    int n = 0;
    for (const log::Line& line : logs.lines()) {
      n += line.level == log::Level::Warning && line.text.find(fragment) != std::string::npos ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(warnings("LocalNotifier.init failed: "), 1);
  EXPECT_EQ(warnings("notification dropped"), 0);

  sim->answerInitialize(true);
  await(LocalNotifier::showNow("late", "T"));
  EXPECT_EQ(sim->initializeCalls(), 5);
  EXPECT_EQ(sim->shown().size(), 1u);
}

// ---- details ----

TEST_F(LocalNotifierTest, ARenewalTargetCarriesOnePayButtonInTheNotificationsLanguage) {
  initNotifier();
  struct Case {
    const char* payload;
    std::optional<std::string> language;
    std::optional<std::string> label;  // none: no button
  };
  int id = 50;
  for (const Case& c : {Case{"service_renewal:42", "de", "Bezahlen"}, Case{"service_renewal:42:autorenew", "ur", "ادائیگی کریں"},
                        Case{"service_renewal:42", "xx", "Pay"}, Case{"renew:7", "ru", "Оплатить"},
                        Case{"change_ip:42", "de", std::nullopt}, Case{"home", "de", std::nullopt}}) {
    SCOPED_TRACE(c.payload);
    await(LocalNotifier::showNow("t", "b", ++id, c.payload, c.language));
    const std::optional<ShownNotification> shown = sim->onScreen(id);
    ASSERT_TRUE(shown.has_value());
    if (!c.label) {
      EXPECT_FALSE(shown->button.has_value());
      continue;
    }
    ASSERT_TRUE(shown->button.has_value());
    EXPECT_EQ(shown->button->label, *c.label);
    EXPECT_EQ(shown->button->argument, c.payload) << "the payload as shown";
  }
}

TEST(LocalNotifierFallbackTest, TheFallbackTargetNamesOnlyAPlainLowerCaseHost) {
  const std::string page = "https://www.korvelvpn.test/blocked";
  struct Case {
    std::string payload;
    std::optional<std::string> target;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"kind":"blocked_site_fallback_v1","host":"news.example"})", page + "?host=news.example"},
           {R"({"kind":"blocked_site_fallback_v1","host":"a-b.c0.example"})", page + "?host=a-b.c0.example"},
           {R"({"kind":"blocked_site_fallback_v1","host":"news..example"})", page},
           {R"({"kind":"blocked_site_fallback_v1","host":"News.example"})", page},
           {R"({"kind":"blocked_site_fallback_v1","host":"localhost"})", page},
           {R"({"kind":"blocked_site_fallback_v1","host":")" + std::string(250, 'a') + R"(.com"})", page},
           {R"({"kind":"blocked_site_fallback_v1","host":7})", page},
           {R"({"kind":"blocked_site_fallback_v1"})", page},
           {R"({"kind":"blocked_site_native_v1","host":"news.example"})", std::nullopt},
           {"home", std::nullopt},
           {R"(["blocked_site_fallback_v1"])", std::nullopt}}) {
    SCOPED_TRACE(c.payload.substr(0, 80));
    EXPECT_EQ(LocalNotifier::blockedFallbackTarget(c.payload), c.target);
  }
}

}  // namespace
}  // namespace korvel::app
