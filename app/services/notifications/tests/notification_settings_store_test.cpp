/*
 * Checks that notification settings are stored per account and read back only for the account that
 * saved them. The fixture puts a memory storage under Preferences and signs in by setting a token
 * with the owner's claim; the store then works through both. Preferences, the token and the
 * store's revision are static and shared, so the tests compare revisions with a value taken
 * beforehand, and the fixture clears the token at the end.
 */
#include "app/services/notifications/notification_settings_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/utils/testing/access_token_of.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;

const NotificationSettings kDefaults;
const NotificationSettings kAlertsOff = kDefaults.copyWith({.connection_alerts = false});

// Memory storage that can refuse to keep writes.
class RefusingStorage final : public PreferencesStorage {
 public:
  Future<json::Json> getAll() override { return memory.getAll(); }
  Future<bool> setValue(std::string key, json::Json value) override {
    // A refused write answers false without reaching the memory, so the earlier value stays
    // readable.
    if (refuse) return toolkit::async::makeReadyFuture(false);
    return memory.setValue(std::move(key), std::move(value));
  }
  Future<bool> remove(std::string key) override { return memory.remove(std::move(key)); }
  Future<bool> clear() override { return memory.clear(); }
  MemoryPreferencesStorage memory;
  bool refuse = false;
};

class NotificationSettingsStoreTest : public testing::AppLoopTest {
 protected:
  NotificationSettingsStoreTest() {
    // Each test hands over its own storage, so it starts with nothing stored.
    Preferences::setStorage(storage);
    signIn("acc-1");
  }
  // The token is static and would otherwise leave the next test signed in.
  ~NotificationSettingsStoreTest() override { MyAPI::accessToken.reset(); }

  static void signIn(const std::string& owner) { MyAPI::accessToken = testing::accessTokenOf(owner); }
  // Writes under the store's key without going through save, which lets a test plant broken text
  // or another owner's settings.
  void storeText(const std::string& text) {
    ASSERT_TRUE(await(await(Preferences::getInstance())->setString(std::string(NotificationSettingsStore::kPreferenceKey), text)));
  }
  std::optional<std::string> storedText() {
    return await(Preferences::getInstance())->getString(NotificationSettingsStore::kPreferenceKey);
  }

  // Members are built before the constructor's body runs, so the storage exists when it is handed
  // over there. The pointer is shared so that a test can still set refuse afterwards.
  std::shared_ptr<RefusingStorage> storage = std::make_shared<RefusingStorage>();
};

TEST_F(NotificationSettingsStoreTest, LoadAnswersTheDefaultsUnlessTheCurrentOwnersSettingsAreStored) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    NotificationSettings expected;
  };
  // The cases "own" and "another_owner" differ only in the owner, so the owner alone decides
  // between them. In the last case "enabled" is no boolean and falls back to true, while the good
  // value beside it is kept.
  const Case cases[] = {
      {"absent", std::nullopt, kDefaults},
      {"own", R"({"owner":"acc-1","settings":{"enabled":true,"connection_alerts":false}})", kAlertsOff},
      {"another_owner", R"({"owner":"acc-2","settings":{"enabled":true,"connection_alerts":false}})", kDefaults},
      {"unreadable", R"({"owner":"acc-1","settings":)", kDefaults},
      {"not_an_object", R"(["acc-1"])", kDefaults},
      {"owner_not_a_text", R"({"owner":1,"settings":{"connection_alerts":false}})", kDefaults},
      {"odd_values_read_as_defaults", R"({"owner":"acc-1","settings":{"enabled":"no","connection_alerts":false}})",
       kAlertsOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) {
      storeText(*c.stored);
    } else {
      // The cases share one storage, so an absent value has to be made absent, wherever the case
      // stands in the list.
      await(await(Preferences::getInstance())->remove(std::string(NotificationSettingsStore::kPreferenceKey)));
    }
    EXPECT_EQ(await(NotificationSettingsStore::load()), c.expected);
  }
}

TEST_F(NotificationSettingsStoreTest, SaveStoresForTheOwnerAndRaisesTheRevision) {
  int heard = 0;
  // The listener lasts as long as the handle, which must therefore live until heard is checked.
  auto handle = NotificationSettingsStore::revision().addScopedListener([&] { ++heard; });
  const int revision = NotificationSettingsStore::revision().value();
  EXPECT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, /*push=*/false)));
  EXPECT_EQ(NotificationSettingsStore::revision().value(), revision + 1);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(await(NotificationSettingsStore::load()), kAlertsOff);
  EXPECT_EQ(json::Json::parse(*storedText()),
            (json::Json{{"owner", "acc-1"}, {"settings", {{"enabled", true}, {"connection_alerts", false}}}}));

  signIn("acc-2");
  // The settings of acc-1 are still stored at this point; the owner beside them keeps acc-2 from
  // reading them.
  EXPECT_EQ(await(NotificationSettingsStore::load()), kDefaults) << "another account has its own";
  EXPECT_TRUE(await(NotificationSettingsStore::save(kDefaults)));  // with push: nothing is sent yet
  EXPECT_EQ(NotificationSettingsStore::revision().value(), revision + 2);
}

TEST_F(NotificationSettingsStoreTest, AScopeNoLongerCurrentLoadsDefaultsAndDoesNotSave) {
  ASSERT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, false)));
  // The scope has to be taken before the revision is raised, or it would be current and both calls
  // below would succeed.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  MyAPI::accountRevision().raise();  // the session changed since the scope was taken
  const int revision = NotificationSettingsStore::revision().value();
  EXPECT_EQ(await(NotificationSettingsStore::load(scope)), kDefaults);
  EXPECT_FALSE(await(NotificationSettingsStore::save(kDefaults, false, scope)));
  // A save that is turned away must not tell listeners of a change.
  EXPECT_EQ(NotificationSettingsStore::revision().value(), revision);
  EXPECT_EQ(await(NotificationSettingsStore::load()), kAlertsOff) << "the current scope still reads them";
}

TEST_F(NotificationSettingsStoreTest, SignedOutLoadsDefaultsAndCannotSave) {
  ASSERT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, false)));
  // Without a token there is no owner to match or to store under, even though settings were saved
  // a moment ago.
  MyAPI::accessToken.reset();
  EXPECT_EQ(await(NotificationSettingsStore::load()), kDefaults);
  EXPECT_FALSE(await(NotificationSettingsStore::save(kAlertsOff, false)));
}

TEST_F(NotificationSettingsStoreTest, AFailedSaveAnswersFalseAndLeavesTheStoredValue) {
  ASSERT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, false)));
  const std::optional<std::string> before = storedText();
  const int revision = NotificationSettingsStore::revision().value();
  // Set only after the first save, so that there is a stored value to survive the refusal.
  storage->refuse = true;
  EXPECT_FALSE(await(NotificationSettingsStore::save(kDefaults, false)));
  // Runs whatever is still queued, so that a late change of the revision or the stored text would
  // show in the checks below.
  executor.runUntilIdle();
  EXPECT_EQ(NotificationSettingsStore::revision().value(), revision);
  EXPECT_EQ(storedText(), before);
  EXPECT_EQ(await(NotificationSettingsStore::load()), kAlertsOff) << "not what could not be stored";
}

TEST(NotificationSettingsTest, CopyWithChangesOnlyTheGivenFieldsAndJsonRoundTrips) {
  const NotificationSettings off = NotificationSettings().copyWith({.enabled = false});
  EXPECT_FALSE(off.enabled());
  EXPECT_TRUE(off.connection_alerts());
  EXPECT_EQ(NotificationSettings::fromJson(off.toJson()), off);
  // JSON that is not an object reads as the defaults.
  EXPECT_EQ(NotificationSettings::fromJson(json::Json("x")), NotificationSettings());
}

}  // namespace
}  // namespace korvel::app
