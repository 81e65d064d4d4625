/*
 * Checks when the warning and end notices of a test are planned and shown, and which texts they
 * carry. The fixture tests plan against the executor's virtual clock, advance it, and compare what
 * the simulated notifier has shown with what schedule.planned() still holds. Shown notices
 * accumulate within a test, so later assertions see the earlier ones too. The last test needs no
 * notifier: it builds the texts from the shipped languages and compares the two end variants.
 */
#include "app/features/nopay/notices/nopay_notice_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/notices/nopay_end_notices.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/services/notifications/notifier/tests/local_notifier_fixture.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// The end notices through the app's local notifier, on virtual time.
class NopayNoticeScheduleTest : public testing::LocalNotifierFixture {
 protected:
  // Member initialisers run before this body, so the schedule already exists when the notifier is
  // set up; planning starts only in the test bodies.
  NopayNoticeScheduleTest() { initNotifier(); }

  std::vector<std::string> shownPayloads() {
    std::vector<std::string> out;
    for (const plugins::ShownNotification& n : sim->shown()) out.push_back(n.payload);
    return out;
  }
  NopayNoticeTexts texts(const char* endKind = "end_keep") {
    return {.title = "Free VPN test", .warn = "ends soon", .end = "ended", .endKind = endKind};
  }

  NopayNoticeSchedule schedule{executor};
};

TEST_F(NopayNoticeScheduleTest, TheWarningComesAMinuteBeforeTheEndAndTheEndNoticeAtIt) {
  const time::WallTime endsAt = executor.clock().wallNow() + 10min;
  schedule.plan(endsAt, texts());
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(schedule.planned(), (std::vector<std::string>{"warn", "end_keep"}));

  // The warning is due at 10 - 1 = 9 minutes, so one second earlier nothing may be on screen.
  executor.advance(9min - 1s);
  EXPECT_TRUE(sim->shown().empty());
  executor.advance(1s);
  // ASSERT stops the test here on a mismatch, because the next lines index the first shown notice.
  ASSERT_EQ(shownPayloads(), std::vector<std::string>{"nopay_end:warn"});
  EXPECT_EQ(sim->shown()[0].id, NopayNoticeSchedule::kWarnId);
  EXPECT_EQ(sim->shown()[0].title, "Free VPN test");
  EXPECT_EQ(sim->shown()[0].body, "ends soon");

  executor.advance(1min);
  EXPECT_EQ(shownPayloads(), (std::vector<std::string>{"nopay_end:warn", "nopay_end:end_keep"}));
  EXPECT_EQ(sim->shown()[1].body, "ended");
  EXPECT_TRUE(schedule.planned().empty());
  // Every payload it puts up is one the notification opener hands to the test drive.
  for (const std::string& payload : shownPayloads()) EXPECT_TRUE(NopayEndNotices::kindOf(payload)) << payload;
}

TEST_F(NopayNoticeScheduleTest, PlanningAgainReplacesAndPassedTimesAreLeftOut) {
  // This plan's times, 9 and 10 minutes on, must both vanish with the second plan; the 15-minute
  // advance below would bring up either one if it survived.
  schedule.plan(executor.clock().wallNow() + 10min, texts());
  // The end moved: 30 s left, so the warning is already past; an extension is on offer.
  schedule.plan(executor.clock().wallNow() + 30s, texts("end_extend"));
  EXPECT_EQ(schedule.planned(), std::vector<std::string>{"end_extend"});
  executor.advance(15min);
  EXPECT_EQ(shownPayloads(), std::vector<std::string>{"nopay_end:end_extend"});

  // Would warn at 4 minutes and end at 5; the 10-minute advance after the cancel passes both.
  schedule.plan(executor.clock().wallNow() + 5min, texts());
  schedule.cancel();
  executor.advance(10min);
  EXPECT_EQ(shownPayloads().size(), 1u) << "nothing after a cancel";

  schedule.plan(executor.clock().wallNow() - 1s, texts());
  EXPECT_TRUE(schedule.planned().empty()) << "an end already past puts up nothing";
}

TEST(NopayNoticeTextsTest, EveryLanguageHasTheNoticeTextsAndTheOfferPicksTheEndNotice) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const char* language : {"ar", "de", "en", "es", "fr", "id", "it", "pt", "ru", "tr", "ur", "zh"}) {
    SCOPED_TRACE(language);
    auto missing = std::make_shared<std::set<std::string>>();
    std::shared_ptr<const toolkit::l10n::Localizations> shipped = screen_testing::shippedTexts(language, missing);
    const NopayNoticeTexts keep = NopayNoticeTexts::of(*shipped, false);
    const NopayNoticeTexts extend = NopayNoticeTexts::of(*shipped, true);
    EXPECT_EQ(keep.endKind, "end_keep");
    EXPECT_EQ(extend.endKind, "end_extend");
    // Catches a language in which the offer of an extension was given the same wording as the
    // plain ending.
    EXPECT_NE(keep.end, extend.end);
    for (const char* key : {"nopay.notice.title", "nopay.notice.warn", "nopay.notice.end_keep",
                            "nopay.notice.end_extend"}) {
      EXPECT_NE(shipped->find(key), nullptr) << key;
    }
    EXPECT_TRUE(missing->empty());
  }
  const NopayNoticeTexts english = NopayNoticeTexts::of(*screen_testing::shippedTexts("en"), false);
  EXPECT_EQ(english.end, "Your test has ended. Open the app to keep the route you tested.");
}

}  // namespace
}  // namespace korvel::app
