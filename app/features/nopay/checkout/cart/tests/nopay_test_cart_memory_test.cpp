/*
 * Checks the cart memory against a scripted preferences storage: the age limit, the order of
 * overlapping operations, and stored text or writes that fail. The carts share one save time, so a
 * test sets a cart's age just by the time it passes to load.
 */
#include "app/features/nopay/checkout/cart/nopay_test_cart_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_preferences_storage.h"

namespace korvel::app {
namespace {

constexpr std::int64_t kSavedAt = 1'700'000'000'000;

class NopayTestCartMemoryTest : public testing::AppLoopTest {
 protected:
  // The members are built before this body runs, so the storage exists when it is installed.
  NopayTestCartMemoryTest() { Preferences::setStorage(storage); }

  NopayTestCart cart(std::int64_t trialId = 7) {
    return {.trialId = trialId, .savedAtMs = kSavedAt, .exit = {.country = "NL", .cityName = "Amsterdam"}};
  }

  // Writes under the memory's own key but past its queue and its JSON writer, so a test can plant
  // text that save would not produce.
  void storeText(const std::string& text) {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    await(prefs->setString(std::string(NopayTestCartMemory::kPreferenceKey), text));
  }

  std::shared_ptr<testing::ScriptedPreferencesStorage> storage = std::make_shared<testing::ScriptedPreferencesStorage>();
  NopayTestCartMemory memory;
};

TEST_F(NopayTestCartMemoryTest, KeepsACartForAWeek) {
  settle(memory.save(cart()));
  struct Case {
    const char* name;
    std::int64_t now;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"just saved", kSavedAt, true},
      {"exactly a week", kSavedAt + NopayTestCartMemory::kMaxAgeMs, true},
      {"a week and 1 ms", kSavedAt + NopayTestCartMemory::kMaxAgeMs + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(await(memory.load(c.now)).has_value(), c.loads);
  }
  EXPECT_EQ(await(memory.load(kSavedAt)), cart()) << "an old cart stays stored until overwritten";

  settle(memory.clear());
  EXPECT_FALSE(await(memory.load(kSavedAt)));
}

TEST_F(NopayTestCartMemoryTest, OperationsRunInCallOrder) {
  // Neither save has reached the preferences when the load is asked for.
  memory.save(cart(1)).ignore();
  memory.save(cart(2)).ignore();
  toolkit::async::Future<std::optional<NopayTestCart>> loaded = memory.load(kSavedAt);
  memory.clear().ignore();
  // The load was queued after both saves and before the clear, so it must see trial 2: not 1, and
  // not an empty store.
  ASSERT_TRUE(await(loaded));
  EXPECT_EQ(loaded.value()->trialId, 2);
  EXPECT_FALSE(await(memory.load(kSavedAt)));
}

TEST_F(NopayTestCartMemoryTest, UnreadableStoreAnswersNoneAndFailedWritesPassQuietly) {
  // In turn: no JSON, JSON that is not an object, a cart without an exit, and 71682 bytes against
  // the limit of 65536.
  const std::vector<std::string> unreadable = {"not json", "[1, 2]", R"({"trial_id": 3})",
                                               std::string(70 * 1024, ' ') + "{}"};
  for (const std::string& text : unreadable) {
    SCOPED_TRACE(text.substr(0, 20));
    storeText(text);
    EXPECT_FALSE(await(memory.load(kSavedAt)));
  }
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  settle(memory.save(cart()));
  settle(memory.clear());
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
