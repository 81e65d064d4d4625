#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/utils/navigation/app_menu_bridge.h"
#include "app/utils/navigation/apple_physical_split_intent.h"
#include "app/utils/navigation/macos_cli_control_server.h"
#include "app/utils/navigation/shared_apple_environment.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::channels::BinaryMessenger;
using toolkit::channels::MethodCall;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodResult;

class PlatformShimsTest : public testing::AppLoopTest {
 protected:
  std::optional<std::string> readProof() {
    toolkit::async::Future<std::optional<std::string>> f = SharedAppleEnvironment::read(messenger).future();
    settle(f, 1min);
    return f.value();
  }
  void serve(std::function<void(MethodResult)> answer) {
    channel.setMethodCallHandler([answer = std::move(answer)](MethodCall call, MethodResult result) {
      if (call.method == "sharedAppTransactionProof") {
        answer(std::move(result));
      } else {
        result.notImplemented();
      }
    });
  }

  BinaryMessenger messenger{executor};
  MethodChannel channel{"app.korvelvpn/install_channel", messenger};
  std::optional<MethodResult> held;
};

class Connection final : public CliControlConnection {
 public:
  explicit Connection(int& closed) : _closed(closed) {}
  void close() override { ++_closed; }

 private:
  int& _closed;
};

TEST_F(PlatformShimsTest, MenuBridgeAndControlPreferenceCompleteAtOnce) {
  EXPECT_TRUE(AppMenuBridge::install().isReady());
  EXPECT_TRUE(MacosCliControlServer::applyPreference().isReady());
}

TEST_F(PlatformShimsTest, StopClosesEveryConnectionAtOnce) {
  int closed = 0;
  MacosCliControlServer::track(std::make_shared<Connection>(closed));
  MacosCliControlServer::track(std::make_shared<Connection>(closed));
  MacosCliControlServer::stop();
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(MacosCliControlServer::openConnections(), 0u);
  EXPECT_FALSE(MacosCliControlServer::hasServer());
  EXPECT_NO_THROW(MacosCliControlServer::stop());
  EXPECT_EQ(closed, 2);
}

TEST_F(PlatformShimsTest, PhysicalSplitFailsAtOnceAndHasNoScope) {
  toolkit::async::Future<void> f = ApplePhysicalSplitIntent::request();
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(toolkit::async::messageOf(f.error()), "Physical split owner unavailable");
  int driver = 0;
  EXPECT_EQ(ApplePhysicalSplitIntent::scopeFor(&driver), nullptr);
  ApplePhysicalSplitIntent::retireFor(&driver);
  EXPECT_EQ(ApplePhysicalSplitIntent::current(), nullptr);
}

TEST_F(PlatformShimsTest, SharedEnvironmentIsNoneWithoutAHandler) {
  channel.setMethodCallHandler(nullptr);
  EXPECT_EQ(readProof(), std::nullopt);
}

TEST_F(PlatformShimsTest, SharedEnvironmentAnswersTheProofText) {
  serve([](MethodResult r) { r.success(std::string("proof")); });
  EXPECT_EQ(readProof(), "proof");
}

TEST_F(PlatformShimsTest, SharedEnvironmentTurnsErrorsAndMalformedRepliesIntoNone) {
  serve([](MethodResult r) { r.error("UNAVAILABLE", "no store"); });
  EXPECT_EQ(readProof(), std::nullopt);
  serve([](MethodResult r) { r.success(std::int64_t{5}); });
  EXPECT_EQ(readProof(), std::nullopt);
}

TEST_F(PlatformShimsTest, SharedEnvironmentGivesUpAfterFifteenSeconds) {
  serve([this](MethodResult r) { held = std::move(r); });
  const auto start = clock.now();
  EXPECT_EQ(readProof(), std::nullopt);
  EXPECT_EQ(clock.now() - start, 15s);
  held->success(std::string("late"));
  executor.runUntilIdle();
}

}  // namespace
}  // namespace korvel::app
