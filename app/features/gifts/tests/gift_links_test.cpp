/*
 * Checks what GiftLinks answers for the pending code: an empty store and a store whose reads fail
 * both give nullopt, while a string written under kPendingCodeKey comes back unchanged. Each test
 * installs its own storage through Preferences::setStorage before the first read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/features/gifts/gift_links.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// A store whose reads fail: the pending code is then none.
class UnreadableStorage final : public PreferencesStorage {
 public:
  async::Future<json::Json> getAll() override {
    // The error travels inside the returned future instead of being thrown by the call, so the
    // reader meets it while awaiting.
    return async::makeFailedFuture<json::Json>(std::make_exception_ptr(async::StateError("disk gone")));
  }
  async::Future<bool> setValue(std::string, json::Json) override { return async::makeReadyFuture(false); }
  async::Future<bool> remove(std::string) override { return async::makeReadyFuture(false); }
  async::Future<bool> clear() override { return async::makeReadyFuture(false); }
};

class GiftLinksTest : public testing::AppLoopTest {
 protected:
  async::Executor::Scope scope{executor};
};

TEST_F(GiftLinksTest, ThePendingCodeIsReadFromThePreferences) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  Preferences::setStorage(storage);
  EXPECT_EQ(await(GiftLinks::instance().pending()), std::nullopt);
  auto prefs = await(Preferences::getInstance());
  ASSERT_TRUE(await(prefs->setString(std::string(GiftLinks::kPendingCodeKey), "GIFT-42")));
  EXPECT_EQ(await(GiftLinks::instance().pending()), "GIFT-42");
}

TEST_F(GiftLinksTest, UnreadablePreferencesAnswerNone) {
  Preferences::setStorage(std::make_shared<UnreadableStorage>());
  EXPECT_EQ(await(GiftLinks::instance().pending()), std::nullopt);
  // The nullopt alone would not show that the error was consumed; nothing may be left in
  // `unhandled` either.
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
