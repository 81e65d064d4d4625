/*
 * Checks the preferences against storage in memory: typed round trips, mismatched kinds, the key
 * prefix, shared loading and reloading. Tests that call setStorage go through the process-wide
 * instance, while those that use Preferences::load get one of their own. Most load from a storage
 * that answers at once; the test of concurrent callers uses a scripted one, whose loads stay open
 * until the test completes them.
 */
#include "app/services/preferences/preferences.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using json::Json;
using toolkit::async::Completer;
using toolkit::async::Future;

// Storage whose loads the test answers by hand.
class ScriptedStorage final : public PreferencesStorage {
 public:
  // Each load adds its own completer, so pending[0] answers the first load and pending[1] the
  // second.
  Future<Json> getAll() override {
    ++loads;
    pending.emplace_back();
    return pending.back().future();
  }
  // Writes go to inner, but loads do not read from it; a load gives just what the test completes
  // it with.
  Future<bool> setValue(std::string key, Json value) override { return inner.setValue(std::move(key), std::move(value)); }
  Future<bool> remove(std::string key) override { return inner.remove(std::move(key)); }
  Future<bool> clear() override { return inner.clear(); }

  int loads = 0;
  std::vector<Completer<Json>> pending;
  MemoryPreferencesStorage inner;
};

using PreferencesTest = testing::AppLoopTest;

TEST_F(PreferencesTest, TypedValuesRoundTripUnderThePrefixedKey) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  Preferences::setStorage(storage);
  auto prefs = await(Preferences::getInstance());
  EXPECT_TRUE(await(prefs->setString("s", "text")));
  EXPECT_TRUE(await(prefs->setBool("b", true)));
  EXPECT_TRUE(await(prefs->setInt("i", -7)));
  EXPECT_TRUE(await(prefs->setDouble("d", 2.5)));
  EXPECT_TRUE(await(prefs->setStringList("l", {"x", "y"})));

  EXPECT_EQ(prefs->getString("s"), "text");
  EXPECT_EQ(prefs->getBool("b"), true);
  EXPECT_EQ(prefs->getInt("i"), -7);
  EXPECT_EQ(prefs->getDouble("d"), 2.5);
  EXPECT_EQ(prefs->getStringList("l"), (std::vector<std::string>{"x", "y"}));
  // The order is that of the sets, not the alphabet, which would put "b" first.
  EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"s", "b", "i", "d", "l"}));
  EXPECT_EQ(storage->entries().begin().key(), "setting.s");

  // A reload sees the same values; another instance over the same storage too.
  await(prefs->reload());
  EXPECT_EQ(prefs->getInt("i"), -7);
  // load builds a separate instance, so the list must have come from the storage and not from the
  // map of prefs.
  auto again = await(Preferences::load(storage));
  EXPECT_EQ(again->getStringList("l"), (std::vector<std::string>{"x", "y"}));
}

TEST_F(PreferencesTest, AValueOfAnotherKindReadsAsAbsent) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  // Written straight to the storage, so the key needs its full prefix; the instance later knows it
  // as "n".
  storage->setValue("setting.n", Json(3)).ignore();
  storage->setValue("setting.mixed", Json::array({"a", 1})).ignore();
  storage->setValue("plain", Json("not ours")).ignore();
  auto prefs = await(Preferences::load(storage));
  EXPECT_EQ(prefs->getString("n"), std::nullopt);
  EXPECT_EQ(prefs->getBool("n"), std::nullopt);
  EXPECT_EQ(prefs->getDouble("n"), 3.0) << "an integer reads as a real number";
  // One number among the texts makes the whole list absent, yet get still returns the array as
  // stored.
  EXPECT_EQ(prefs->getStringList("mixed"), std::nullopt);
  EXPECT_EQ(prefs->get("mixed"), Json::array({"a", 1}));
  EXPECT_FALSE(prefs->containsKey("plain"));
  EXPECT_EQ(prefs->getKeys(), (std::vector<std::string>{"n", "mixed"}));
  // No await is needed, as the exception comes from the call and not from the future.
  EXPECT_THROW(prefs->setDouble("x", std::numeric_limits<double>::infinity()), std::invalid_argument);
}

TEST_F(PreferencesTest, RemoveAndClearTouchOnlyOurKeys) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  // An entry without the prefix, which must survive both the removal and the clearing below.
  storage->setValue("plain", Json(1)).ignore();
  auto prefs = await(Preferences::load(storage));
  await(prefs->setInt("a", 1));
  await(prefs->setInt("b", 2));
  EXPECT_TRUE(await(prefs->remove("a")));
  EXPECT_FALSE(prefs->containsKey("a"));
  // The storage is compared as a whole, which shows both that "a" is gone and that "plain" is
  // untouched.
  EXPECT_EQ(storage->entries(), Json::parse(R"({"plain":1,"setting.b":2})"));
  EXPECT_TRUE(await(prefs->clear()));
  EXPECT_TRUE(prefs->getKeys().empty());
  EXPECT_EQ(storage->entries(), Json::parse(R"({"plain":1})"));
}

TEST_F(PreferencesTest, ConcurrentCallersShareOneLoadAndAFailedLoadIsNotRemembered) {
  auto storage = std::make_shared<ScriptedStorage>();
  Preferences::setStorage(storage);
  auto a = Preferences::getInstance();
  auto b = Preferences::getInstance();
  // The first call has already asked the storage before any await, and the second joined that load
  // instead of starting another.
  EXPECT_EQ(storage->loads, 1);
  storage->pending[0].completeError(std::make_exception_ptr(std::runtime_error("disk")));
  // The one failure reaches both callers.
  EXPECT_TRUE(settle(a).hasError());
  EXPECT_TRUE(settle(b).hasError());

  auto c = Preferences::getInstance();
  // The failed load left neither an instance nor a load to join, so this call asks the storage
  // again.
  EXPECT_EQ(storage->loads, 2);
  storage->pending[1].complete(Json::parse(R"({"setting.k":"v"})"));
  auto prefs = await(c);
  EXPECT_EQ(prefs->getString("k"), "v");
  // Compares the pointers, so an equal but separate instance would fail here.
  EXPECT_EQ(await(Preferences::getInstance()), prefs) << "one instance per process once loaded";
  EXPECT_EQ(storage->loads, 2);
}

TEST_F(PreferencesTest, ReloadTakesWhatTheStorageHoldsNow) {
  auto storage = std::make_shared<MemoryPreferencesStorage>();
  auto prefs = await(Preferences::load(storage));
  // Goes past the instance to the storage, so the map does not know the key until the reload.
  storage->setValue("setting.late", Json(true)).ignore();
  EXPECT_FALSE(prefs->containsKey("late"));
  await(prefs->reload());
  EXPECT_EQ(prefs->getBool("late"), true);
}

}  // namespace
}  // namespace korvel::app
