/*
 * Exercises the store on a test loop with scripted preferences storage, and the settings class
 * directly on JSON values. Store tests switch accounts by replacing the global access token, which
 * the fixture clears at the end. Their saves all pass push as false, which keeps the backend out
 * of them. Expected settings are mostly built with copyWith from the defaults, so a comparison
 * also covers the fields a test does not name.
 */
#include "app/services/notifications/settings/notification_settings_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_preferences_storage.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;

const NotificationSettings kDefaults;
// Differs from the defaults in one field, so a load that wrongly fell back to them is noticed. It
// must stay below kDefaults, since namespace-scope objects of one file are initialized in the
// order of their definitions.
const NotificationSettings kAlertsOff = kDefaults.copyWith({.connection_alerts = false});

class NotificationSettingsStoreTest : public testing::AppLoopTest {
 protected:
  // The storage member is declared last in the class but has its initializer run before this body,
  // so it is ready to be installed here.
  NotificationSettingsStoreTest() {
    Preferences::setStorage(storage);
    signIn("acc-1");
  }
  // The token is global state and would otherwise leave the next test signed in.
  ~NotificationSettingsStoreTest() override { MyAPI::accessToken.reset(); }

  static void signIn(const std::string& owner) { MyAPI::accessToken = testing::accessTokenOf(owner); }
  // The signed-in owner's record.
  static std::string ownKey() { return ReminderAccount::capture().key(NotificationSettingsStore::kPreferenceKey); }
  // Writes raw text past the store, so that malformed records can be planted. A failed ASSERT_TRUE
  // returns from this helper only; the calling test goes on.
  void storeText(const std::string& text) {
    ASSERT_TRUE(await(await(Preferences::getInstance())->setString(ownKey(), text)));
  }
  std::optional<std::string> storedText() { return await(Preferences::getInstance())->getString(ownKey()); }

  std::shared_ptr<testing::ScriptedPreferencesStorage> storage = std::make_shared<testing::ScriptedPreferencesStorage>();
};

TEST_F(NotificationSettingsStoreTest, LoadAnswersTheDefaultsUnlessTheCurrentOwnersSettingsAreStored) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    NotificationSettings expected;
  };
  // Several rejected rows carry connection_alerts false, so a record accepted by mistake would
  // differ from the defaults. The row with "enabled" as a text also shows that one bad switch
  // discards the good one beside it.
  const Case cases[] = {
      {"absent", std::nullopt, kDefaults},
      {"own", R"({"owner":"acc-1","settings":{"enabled":true,"connection_alerts":false}})", kAlertsOff},
      {"another_owner", R"({"owner":"acc-2","settings":{"enabled":true,"connection_alerts":false}})", kDefaults},
      {"unreadable", R"({"owner":"acc-1","settings":)", kDefaults},
      {"not_an_object", R"(["acc-1"])", kDefaults},
      {"owner_not_a_text", R"({"owner":1,"settings":{"connection_alerts":false}})", kDefaults},
      {"a_switch_of_another_type_is_unreadable",
       R"({"owner":"acc-1","settings":{"enabled":"no","connection_alerts":false}})", kDefaults},
      {"settings_not_an_object", R"({"owner":"acc-1","settings":[false]})", kDefaults},
      {"empty_text", "", kDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) {
      storeText(*c.stored);
    } else {
      // Removing the key makes this row independent of whatever was stored under it before.
      await(await(Preferences::getInstance())->remove(ownKey()));
    }
    EXPECT_EQ(await(NotificationSettingsStore::load()), c.expected);
  }
}

TEST_F(NotificationSettingsStoreTest, SaveStoresForTheOwnerAndRaisesTheRevision) {
  int heard = 0;
  // The listener holds a reference to heard, so the handle is declared after it and destroyed
  // first.
  auto handle = NotificationSettingsStore::revision().addScopedListener([&] { ++heard; });
  // The counter lives as long as the process and other tests raise it too, so the checks compare
  // with the value found here and not with a fixed number.
  const int revision = NotificationSettingsStore::revision().value();
  EXPECT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, /*push=*/false)));
  EXPECT_EQ(NotificationSettingsStore::revision().value(), revision + 1);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(await(NotificationSettingsStore::load()), kAlertsOff);
  EXPECT_EQ(json::Json::parse(*storedText()),
            (json::Json{{"owner", "acc-1"}, {"settings", kAlertsOff.toJson()}}));
  // Names the field literally: the comparison above takes its expectation from toJson and would
  // still agree if toJson dropped the field.
  EXPECT_EQ(json::Json::parse(*storedText())["settings"]["connection_alerts"], false);

  signIn("acc-2");
  EXPECT_EQ(await(NotificationSettingsStore::load()), kDefaults) << "another account has its own";
  // Without push: the backend's copy (the TLS tests of the server calls) is not asked here.
  EXPECT_TRUE(await(NotificationSettingsStore::save(kDefaults, /*push=*/false)));
  // Two saves, two steps: the counter is shared by the accounts, and the loads in between did not
  // raise it.
  EXPECT_EQ(NotificationSettingsStore::revision().value(), revision + 2);
}

TEST_F(NotificationSettingsStoreTest, EachAccountHasARecordUnderItsOwnKeyAndWorkRunsInTheOrderAsked) {
  // The slash and the space have to be encoded in the key, as %2F and %20, while the record's
  // "owner" keeps the plain text.
  signIn("team/7 x");
  // All three calls are made before the first wait, so their order rests on the queue. The second
  // save has alerts on and quiet hours off, which shows that it replaced the first record whole
  // and was not mixed into it.
  Future<bool> first = NotificationSettingsStore::save(kAlertsOff, false);
  Future<bool> second = NotificationSettingsStore::save(kDefaults.copyWith({.quietHours = false}), false);
  Future<NotificationSettings> loaded = NotificationSettingsStore::load();
  EXPECT_TRUE(await(first));
  EXPECT_TRUE(await(second));
  EXPECT_EQ(await(loaded), kDefaults.copyWith({.quietHours = false})) << "the load waited for both saves";
  const std::optional<std::string> text =
      await(Preferences::getInstance())->getString("notifications.settings.v1.owner.team%2F7%20x");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(json::Json::parse(*text)["owner"], "team/7 x");

  // The other account finds nothing under its own key, and the visit must leave the first
  // account's record in place.
  signIn("acc-1");
  EXPECT_EQ(await(NotificationSettingsStore::load()), kDefaults);
  signIn("team/7 x");
  EXPECT_EQ(await(NotificationSettingsStore::load()), kDefaults.copyWith({.quietHours = false}))
      << "signing back in reads the account's record again";
}

TEST_F(NotificationSettingsStoreTest, AScopeNoLongerCurrentLoadsDefaultsAndDoesNotSave) {
  ASSERT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, false)));
  // The token stays the same throughout, so the raised account revision alone makes this scope
  // stale.
  const ReminderAccountScope scope = ReminderAccount::capture();
  MyAPI::accountRevision().raise();  // the session changed since the scope was taken
  const int revision = NotificationSettingsStore::revision().value();
  EXPECT_EQ(await(NotificationSettingsStore::load(scope)), kDefaults);
  // Tries to store something other than what is there, so that a write slipping through would show
  // in the last load.
  EXPECT_FALSE(await(NotificationSettingsStore::save(kDefaults, false, scope)));
  EXPECT_EQ(NotificationSettingsStore::revision().value(), revision);
  EXPECT_EQ(await(NotificationSettingsStore::load()), kAlertsOff) << "the current scope still reads them";
}

TEST_F(NotificationSettingsStoreTest, SignedOutLoadsDefaultsAndCannotSave) {
  // Something is stored first, so the defaults below come from being signed out and not from empty
  // storage.
  ASSERT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, false)));
  MyAPI::accessToken.reset();
  EXPECT_EQ(await(NotificationSettingsStore::load()), kDefaults);
  EXPECT_FALSE(await(NotificationSettingsStore::save(kAlertsOff, false)));
}

TEST_F(NotificationSettingsStoreTest, AFailedSaveAnswersFalseAndLeavesTheStoredValue) {
  ASSERT_TRUE(await(NotificationSettingsStore::save(kAlertsOff, false)));
  const std::optional<std::string> before = storedText();
  const int revision = NotificationSettingsStore::revision().value();
  // Refusal starts only after the first save went through, which gives the failing one an earlier
  // text to put back.
  storage->writes = testing::ScriptedPreferencesStorage::Writes::refuse;
  EXPECT_FALSE(await(NotificationSettingsStore::save(kDefaults, false)));
  // The save answers without waiting for the old text to be put back, so the loop is drained
  // before the storage is looked at.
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
  // JSON that is not an object gives the defaults and does not throw, unlike an object with a bad
  // switch.
  EXPECT_EQ(NotificationSettings::fromJson(json::Json("x")), NotificationSettings());
}

TEST(NotificationSettingsTest, ASwitchOfAnotherTypeMakesTheRecordUnreadable) {
  // Covers the five flags of the local form. Neither 1 nor null is read as a boolean, so no number
  // is taken for true.
  for (const char* key : {"enabled", "connection_alerts", "quiet_hours", "email_enabled", "permission_requested"}) {
    EXPECT_THROW(NotificationSettings::fromJson({{key, 1}}), NotificationSettingsFormatError) << key;
    EXPECT_THROW(NotificationSettings::fromJson({{key, nullptr}}), NotificationSettingsFormatError) << key;
  }
  EXPECT_FALSE(NotificationSettings::fromJson(json::Json::object()).permissionRequested()) << "missing: the default";
}

TEST(NotificationSettingsTest, WhatTheFreePlanRequiresAndWhatACategoryAllows) {
  const NotificationSettings defaults;
  const std::set<ReminderCategory> renewalOnly{ReminderCategory::renewal};
  struct Case {
    const char* name;
    NotificationSettings settings;
    bool allEnabledForFree;
  };
  // Each failing row breaks one condition of the free plan and leaves the others met, so dropping
  // any single condition from the check would be noticed.
  const Case cases[] = {
      {"defaults", defaults, true},
      {"email_off", defaults.copyWith({.emailEnabled = false}), false},
      {"master_off", defaults.copyWith({.enabled = false}), false},
      {"one_category", defaults.copyWith({.categories = renewalOnly}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.settings.allEnabledForFree(), c.allEnabledForFree);
    const NotificationSettings free = c.settings.withAllEnabledForFree();
    EXPECT_TRUE(free.allEnabledForFree());
    EXPECT_EQ(free.frequency(), c.settings.frequency());
  }
  // Six fields start away from their defaults: the master switch, the categories and e-mail must
  // come back, while connection alerts, the frequency and the permission flag must survive.
  const NotificationSettings kept =
      defaults.copyWith({.enabled = false, .connection_alerts = false, .categories = renewalOnly,
                         .frequency = ReminderFrequency::rare, .permissionRequested = true, .emailEnabled = false})
          .withAllEnabledForFree();
  EXPECT_EQ(kept, defaults.copyWith({.connection_alerts = false, .frequency = ReminderFrequency::rare,
                                     .permissionRequested = true}))
      << "only the master switch, e-mail and the categories change";

  const NotificationSettings renewal = defaults.copyWith({.categories = renewalOnly});
  EXPECT_TRUE(renewal.allows(ReminderCategory::renewal));
  EXPECT_FALSE(renewal.allows(ReminderCategory::checkout));
  EXPECT_FALSE(renewal.copyWith({.enabled = false}).allows(ReminderCategory::renewal)) << "the master switch wins";

  // Only equal values are compared by hash, because different settings may share one.
  EXPECT_EQ(std::hash<NotificationSettings>{}(defaults), std::hash<NotificationSettings>{}(NotificationSettings()));
  EXPECT_NE(defaults, defaults.copyWith({.quietHours = false}));
}

TEST(NotificationSettingsTest, TheServerFormAndTheMergeOfTheBackendsCopy) {
  const NotificationSettings defaults;
  // Compares the dumped text and not the parsed values, so the order of the keys is checked as
  // well.
  EXPECT_EQ(defaults.toServerJson().dump(),
            R"({"enabled":true,"onboarding":true,"checkout":true,"renewal":true,"reengagement":true,)"
            R"("frequency":"normal","quiet_hours":true,"email_enabled":true})");
  // Alphabetical, not the enum's order, which would put onboarding first.
  EXPECT_EQ(defaults.toJson()["categories"], json::Json::array({"checkout", "onboarding", "reengagement", "renewal"}));

  // Three of the four values are unusable in different ways and none of them throws: a wrong type
  // is tolerated for a category, an unknown name for the frequency and null for a switch.
  const NotificationSettings merged =
      defaults.mergeServerJson({{"checkout", false}, {"renewal", "no"}, {"frequency", "often"}, {"email_enabled", nullptr}});
  EXPECT_EQ(merged, defaults.copyWith({.categories = std::set<ReminderCategory>{
                                           ReminderCategory::onboarding, ReminderCategory::renewal,
                                           ReminderCategory::reengagement}}))
      << "checkout off; a text, an unknown frequency and null change nothing";
  // Local and backend values differ for connection_alerts, so taking it over by mistake would turn
  // it on.
  const NotificationSettings rare = defaults.copyWith({.connection_alerts = false}).mergeServerJson(
      {{"frequency", "rare"}, {"enabled", false}, {"connection_alerts", true}});
  EXPECT_EQ(rare.frequency(), ReminderFrequency::rare);
  EXPECT_FALSE(rare.enabled());
  EXPECT_FALSE(rare.connection_alerts()) << "never taken from the backend";
  // A switch that is present, not null and not a boolean is the case that throws; the null e-mail
  // switch above was skipped.
  EXPECT_THROW(defaults.mergeServerJson({{"quiet_hours", 1}}), NotificationSettingsFormatError);

  struct Case {
    json::Json local;
    NotificationSettings expected;
  };
  // The empty set is spelled out because plain braces would leave the optional empty and keep all
  // four categories. An hour of 24 falls back to 22 while 0 is kept, and 7.0 is refused for not
  // being an integer. The expected hours come from fromJson because copyWith cannot set them.
  const Case cases[] = {
      {{{"categories", json::Json::array()}}, defaults.copyWith({.categories = std::set<ReminderCategory>{}})},
      {{{"categories", {"renewal", "weekly"}}},
       defaults.copyWith({.categories = std::set<ReminderCategory>{ReminderCategory::renewal}})},
      {{{"quiet_start_hour", 24}, {"quiet_end_hour", 0}}, NotificationSettings::fromJson({{"quiet_end_hour", 0}})},
      {{{"quiet_start_hour", 7.0}}, defaults},
  };
  for (const Case& c : cases) EXPECT_EQ(NotificationSettings::fromJson(c.local), c.expected) << c.local.dump();
  // Needed beside the table, where both sides of the hour row pass through fromJson and would
  // agree even if 0 were refused.
  EXPECT_EQ(NotificationSettings::fromJson({{"quiet_end_hour", 0}}).quietEndHour(), 0);
  // Uses values other than the defaults, since a key lost on the way out or back would otherwise
  // be hidden by the fallback.
  const NotificationSettings all = NotificationSettings::fromJson(defaults.copyWith({.frequency = ReminderFrequency::frequent,
                                                                                    .permissionRequested = true})
                                                                      .toJson());
  EXPECT_EQ(all.frequency(), ReminderFrequency::frequent);
  EXPECT_TRUE(all.permissionRequested());
}

}  // namespace
}  // namespace korvel::app
