#include "app/services/notifications/local_notifier.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Completer;
using toolkit::async::Future;

// A desktop that answers each notification only when the test says so.
class HeldNotifications final : public plugins::LocalNotifications {
 public:
  explicit HeldNotifications(toolkit::async::Executor& executor) : _executor(executor) {}
  Future<void> show(int id, std::string title, std::string body, std::string) override {
    started.push_back(std::to_string(id) + ":" + title + ":" + body);
    answers.emplace_back(_executor);
    return answers.back().future();
  }
  void setTapListener(TapListener) override {}
  bool supported() const override { return true; }

  std::vector<std::string> started;
  std::deque<Completer<void>> answers;

 private:
  toolkit::async::Executor& _executor;
};

class LocalNotifierTest : public testing::AppLoopTest {
 protected:
  LocalNotifierTest() { LocalNotifier::reset(); }
  ~LocalNotifierTest() override {
    LocalNotifier::reset();
    MyAPI::accessToken.reset();
  }

  std::shared_ptr<plugins::SimLocalNotifications> sim = std::make_shared<plugins::SimLocalNotifications>(executor);
};

TEST_F(LocalNotifierTest, ShowsWithTheDefaultIdAndPayload) {
  LocalNotifier::configure(sim);
  await(LocalNotifier::showNow("Your VPN is ready", "KorvelVPN"));
  await(LocalNotifier::showNow({.text = "Connected", .title = "KorvelVPN", .id = 92010, .payload = "vpn"}));
  EXPECT_EQ(sim->shown(), (std::vector<plugins::ShownNotification>{{42000, "KorvelVPN", "Your VPN is ready", "home"},
                                                                   {92010, "KorvelVPN", "Connected", "vpn"}}));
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
  MyAPI::accessToken = testing::accessTokenOf("acc-1");
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  Future<void> before = LocalNotifier::showNow("first", "T", 1);
  Future<void> scoped = LocalNotifier::showNow("for acc-1", "T", 2, "home", "en", scope);
  executor.runUntilIdle();
  MyAPI::accessToken = testing::accessTokenOf("acc-2");  // another account meanwhile
  held->answers[0].complete();
  executor.runUntilIdle();
  EXPECT_TRUE(scoped.isReady() && scoped.error() == nullptr);
  EXPECT_EQ(held->started, (std::vector<std::string>{"1:T:first"}));
}

TEST_F(LocalNotifierTest, NothingIsShownWithoutNotificationsOrWhereTheDesktopHasNone) {
  await(LocalNotifier::showNow("lost", "T"));
  auto unsupported = std::make_shared<plugins::SimLocalNotifications>(executor, /*supported=*/false);
  LocalNotifier::configure(unsupported);
  await(LocalNotifier::showNow("lost too", "T"));
  EXPECT_TRUE(unsupported->shown().empty());
  EXPECT_TRUE(unhandled.empty());
}

// ---- taps ----

class LocalNotifierTapTest : public LocalNotifierTest {
 protected:
  void initWith(std::function<Future<bool>()> tapReady) {
    await(LocalNotifier::init(
        [this](std::string payload, std::optional<int> id) { tapped.push_back(payload + "#" + std::to_string(*id)); },
        std::move(tapReady)));
  }
  void showAndTap(int id, std::string payload) {
    await(LocalNotifier::showNow("text", "title", id, std::move(payload)));
    ASSERT_TRUE(sim->tap(id));
    executor.runUntilIdle();
  }
  std::vector<std::string> tapped;
};

TEST_F(LocalNotifierTapTest, ATapReachesTheHandlerOnceTheTapReadyCheckAnswersTrue) {
  LocalNotifier::configure(sim);
  std::optional<Completer<bool>> ready;
  initWith([&] {
    ready.emplace(executor);
    return ready->future();
  });
  showAndTap(92010, "vpn_status");
  EXPECT_TRUE(tapped.empty()) << "waits for the check";
  ASSERT_TRUE(ready.has_value());
  ready->complete(true);
  executor.runUntilIdle();
  EXPECT_EQ(tapped, (std::vector<std::string>{"vpn_status#92010"}));
}

TEST_F(LocalNotifierTapTest, ATapWhoseCheckAnswersFalseOrFailsIsDropped) {
  struct Case {
    const char* name;
    std::function<Future<bool>()> check;
  };
  LocalNotifier::configure(sim);
  std::function<Future<bool>()> current;
  initWith([&] { return current(); });
  for (const Case& c : {Case{"false", [] { return toolkit::async::makeReadyFuture(false); }},
                        Case{"fails", [] {
                               return toolkit::async::makeFailedFuture<bool>(
                                   std::make_exception_ptr(std::runtime_error("no navigator")));
                             }}}) {
    SCOPED_TRACE(c.name);
    current = c.check;
    showAndTap(42000, "home");
    EXPECT_TRUE(tapped.empty());
  }
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(LocalNotifierTapTest, ATapBeforeInitWaitsForItAndLaterInitsKeepTheFirstHandler) {
  LocalNotifier::configure(sim);
  showAndTap(42000, "inbox");
  initWith([] { return toolkit::async::makeReadyFuture(true); });
  executor.runUntilIdle();
  EXPECT_EQ(tapped, (std::vector<std::string>{"inbox#42000"}));

  std::vector<std::string> other;
  Future<void> again = LocalNotifier::init([&](std::string p, std::optional<int>) { other.push_back(p); },
                                           [] { return toolkit::async::makeReadyFuture(true); });
  EXPECT_TRUE(again.isReady());
  showAndTap(42000, "home");
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(tapped.size(), 2u);
}

}  // namespace
}  // namespace korvel::app
