#include "app/features/nopay/notices/nopay_end_notices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/notifications/notifier/tests/local_notifier_fixture.h"

namespace korvel::app {
namespace {

TEST(NopayEndNoticesKindTest, OnlyThePrefixFollowedByAKnownKindIsATestDriveNotice) {
  struct Case {
    const char* payload;
    std::optional<std::string> kind;
  };
  for (const Case& c : {Case{"nopay_end:warn", "warn"}, Case{"nopay_end:end_keep", "end_keep"},
                        Case{"nopay_end:end_extend", "end_extend"}, Case{"nopay_end:remind_2h", "remind_2h"},
                        Case{"nopay_end:remind_1d", "remind_1d"}, Case{"nopay_end:", std::nullopt},
                        Case{"nopay_end", std::nullopt}, Case{"nopay_endwarn", std::nullopt},
                        Case{"nopay_end:remind_3d", std::nullopt}, Case{"nopay_end:warn ", std::nullopt},
                        Case{"nopay_end:WARN", std::nullopt}, Case{" nopay_end:warn", std::nullopt},
                        Case{"push_target_v1:nopay_end:warn", std::nullopt}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(NopayEndNotices::kindOf(c.payload), c.kind);
  }
  for (std::string_view kind : NopayEndNotices::kKinds) {
    EXPECT_EQ(NopayEndNotices::kindOf(NopayEndNotices::payloadOf(kind)), std::string(kind));
  }
}

// The end notices as the engine makes them: the app's local notifier and preferences.
class NopayEndNoticesAnswerTest : public testing::LocalNotifierFixture {
 protected:
  std::optional<std::string> asked() { return await(PrefsNopayAskedStore::last()); }
};

TEST_F(NopayEndNoticesAnswerTest, TheAnswerIsRecordedForTheTrialAndOnlyAGrantedRequestCountsAsYes) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> trialId;
    bool accepted;
    bool notifierReady;
    std::optional<std::string> recorded;
    bool granted;
  };
  for (const Case& c : {
           Case{"declined: recorded, never granted", 42, false, true, "42", false},
           Case{"accepted, notifier ready", 7, true, true, "7", true},
           Case{"accepted, notifier not set up: no permission", 8, true, false, "8", false},
           Case{"no trial: nothing recorded", std::nullopt, true, true, std::nullopt, true},
       }) {
    SCOPED_TRACE(c.name);
    LocalNotifier::reset();
    LocalNotifier::configure(sim);
    if (c.notifierReady) initNotifier();
    await(prefs()->remove(PrefsNopayAskedStore::kKey));

    NopayEndNotices notices;
    NopayState state;
    state.trialId = c.trialId;
    EXPECT_EQ(await(notices.answered(state, c.accepted)), c.granted);
    EXPECT_EQ(asked(), c.recorded);
  }
}

TEST_F(NopayEndNoticesAnswerTest, OnlyTheLastTrialIsKeptAndAForeignValueIsNotOne) {
  NopayEndNotices notices;
  NopayState state;
  state.trialId = 1;
  await(notices.answered(state, false));
  state.trialId = 1234567890123;
  await(notices.answered(state, false));
  EXPECT_EQ(asked(), "1234567890123");

  for (const char* stored : {"", "12a", "-3", "123456789012345678901"}) {
    await(prefs()->setString(PrefsNopayAskedStore::kKey, stored));
    EXPECT_EQ(asked(), std::nullopt) << stored;
  }
  EXPECT_FALSE(notices.mayAsk());
  EXPECT_EQ(notices.dueOf("remind_2h"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
