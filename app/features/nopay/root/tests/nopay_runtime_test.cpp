// The composition root's memo: one build shared by every caller while it runs, kept after
// it succeeded, dropped after it failed; the holder hears each change of engine.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/root/nopay.h"
#include "app/features/nopay/root/nopay_runtime.h"
#include "app/services/preferences/preferences.h"
#include "lib/time/virtual_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

class NopayRuntimeTest : public ::testing::Test {
 protected:
  NopayRuntimeTest() {
    Preferences::setStorage(nullptr);
    NopayBoot::setContext({.secureStorage = storage,
                           .configuredDoorHosts = [] { return std::vector<std::string>(); },
                           .clock = &clock,
                           .accountKey = [] { return std::string(); },
                           .accountRevision = &revision});
    NopayRuntime::reset();
    Nopay::reset();
    off = Nopay::engine();
    listener = Nopay::changes().addScopedListener([this] { ++engineChanges; });
  }
  ~NopayRuntimeTest() override {
    listener.reset();
    NopayRuntime::reset();
    NopayRuntime::setContext({});
    Nopay::reset();
    NopayBoot::setContext({});
  }

  // The package information as the app's entry hands it in, answered when the test says.
  void useHeldPackage() {
    NopayRuntime::setContext({.executor = &ui,
                              .messenger = &messenger,
                              .packageInfo = [this] { return package.future(); },
                              .osVersion = [] { return std::string("Windows 11 Pro"); }});
  }
  void usePackage(std::function<async::Future<PackageInfo>()> source) {
    NopayRuntime::setContext({.executor = &ui,
                              .messenger = &messenger,
                              .packageInfo = std::move(source),
                              .osVersion = [] { return std::string("Windows 11 Pro"); }});
  }

  time::VirtualClock clock;
  async::VirtualExecutor ui{clock};
  async::Executor::Scope scope{ui};
  toolkit::channels::BinaryMessenger messenger{ui};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(ui);
  async::ChangeNotifier revision;
  async::Completer<PackageInfo> package;
  std::shared_ptr<NopayEngine> off;
  async::ListenerHandle listener;
  int engineChanges = 0;
};

TEST_F(NopayRuntimeTest, CallsDuringABuildShareItAndLaterCallsGetTheSameEngine) {
  useHeldPackage();
  async::Future<std::shared_ptr<NopayEngine>> first = NopayRuntime::ensure("de");
  async::Future<std::shared_ptr<NopayEngine>> second = NopayRuntime::ensure("en");
  ui.runUntilIdle();
  ASSERT_FALSE(first.isReady());
  EXPECT_EQ(Nopay::engine(), off) << "the off engine until the build ends";

  package.complete(PackageInfo{.version = "3.4.0", .buildNumber = "512"});
  ASSERT_TRUE(ui.advanceUntil([&] { return first.isReady() && second.isReady(); }, 5s));
  ASSERT_FALSE(first.hasError()) << async::describe(first.error());
  const std::shared_ptr<NopayEngine> engine = first.value();
  EXPECT_NE(dynamic_cast<NopayLiveEngine*>(engine.get()), nullptr);
  EXPECT_EQ(second.value(), engine);
  EXPECT_EQ(Nopay::engine(), engine);
  EXPECT_EQ(engineChanges, 1);

  async::Future<std::shared_ptr<NopayEngine>> later = NopayRuntime::ensure("fr");
  ASSERT_TRUE(ui.advanceUntil([&] { return later.isReady(); }, 1s));
  EXPECT_EQ(later.value(), engine);
  EXPECT_EQ(engineChanges, 1);
  EXPECT_TRUE(NopayBoot::installed()) << "the build runs the test drive's start-up";
}

TEST_F(NopayRuntimeTest, AFailedBuildAnswersTheOffEngineAndTheNextCallBuildsAgain) {
  int reads = 0;
  usePackage([&reads] {
    ++reads;
    if (reads == 1) {
      return async::makeFailedFuture<PackageInfo>(std::make_exception_ptr(std::runtime_error("no package")));
    }
    return async::makeReadyFuture(PackageInfo{.version = "3.4.0", .buildNumber = "512"});
  });
  async::Future<std::shared_ptr<NopayEngine>> failed = NopayRuntime::ensure("en");
  ASSERT_TRUE(ui.advanceUntil([&] { return failed.isReady(); }, 5s));
  EXPECT_EQ(failed.value(), off);
  EXPECT_FALSE(NopayRuntime::memoHeld());
  EXPECT_EQ(engineChanges, 0);

  async::Future<std::shared_ptr<NopayEngine>> again = NopayRuntime::ensure("en");
  ASSERT_TRUE(ui.advanceUntil([&] { return again.isReady(); }, 5s));
  EXPECT_EQ(reads, 2);
  EXPECT_NE(again.value(), off);
  EXPECT_EQ(Nopay::engine(), again.value());
  EXPECT_EQ(engineChanges, 1);
}

TEST_F(NopayRuntimeTest, ABuildWithoutTheEntrysWiringAnswersTheOffEngine) {
  async::Future<std::shared_ptr<NopayEngine>> answer = NopayRuntime::ensure("en");
  ASSERT_TRUE(ui.advanceUntil([&] { return answer.isReady(); }, 1s));
  EXPECT_EQ(answer.value(), off);
  EXPECT_FALSE(NopayRuntime::memoHeld());
}

// The start-up's account watch: the cached offer goes with a change of account key and
// stays through a revision that keeps it.
TEST_F(NopayRuntimeTest, TheStartUpClearsTheCachedOfferOnlyWhenTheAccountKeyChanges) {
  std::string key;
  NopayBoot::setContext({.secureStorage = storage,
                         .configuredDoorHosts = [] { return std::vector<std::string>(); },
                         .clock = &clock,
                         .accountKey = [&key] { return key; },
                         .accountRevision = &revision});
  NopayBoot::install();
  std::shared_ptr<Preferences> prefs;
  async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  ASSERT_TRUE(ui.advanceUntil([&] { return opening.isReady(); }, 1s));
  prefs = opening.value();
  auto cached = [&] { return prefs->containsKey(NopayOfferCache::kOfferKey); };
  auto plant = [&] {
    async::Future<bool> set = prefs->setString(std::string(NopayOfferCache::kOfferKey), "{}");
    ASSERT_TRUE(ui.advanceUntil([&] { return set.isReady(); }, 1s));
  };

  struct Step {
    std::string key;
    bool kept;
  };
  const std::vector<Step> steps{{"", true}, {"acct-1", false}, {"acct-1", true}, {"acct-2", false}, {"", false}};
  for (const Step& step : steps) {
    plant();
    key = step.key;
    revision.notifyListeners();
    ui.advance(1s);
    EXPECT_EQ(cached(), step.kept) << "account key \"" << step.key << "\"";
  }
}

}  // namespace
}  // namespace korvel::app
