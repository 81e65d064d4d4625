// The paired entry's home card in every notice: its title, whether it offers a button, a
// close button and a progress bar, the plural of the days left, the free entry's speed, its
// shown-notice report; and screenshots in English and Arabic.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/pair_entry/pair_entry_home_card.h"
#include "app/features/pair_entry/pair_entry_notice_texts.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

// The finder matches keys by their string, so a key made here finds the widget that was built with
// the same constant.
ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Noon UTC, so that days ahead are whole calendar days in the test's zone too.
const time::WallTime kNow = std::chrono::time_point_cast<time::Duration>(*time::parseIso8601("2026-03-10T12:00:00Z"));

// Writes a moment the given hours after kNow as the service's JSON would carry it: 48 hours gives
// noon UTC on 12 March. Fixtures stay in step if kNow is changed.
std::string at(std::chrono::hours ahead) {
  return time::formatIso8601(std::chrono::time_point_cast<std::chrono::microseconds>(kNow + ahead));
}

// Takes the JSON by value because it adds the fields every fixture shares. The id 501 set here is
// the one the shown-notice report is checked for below. The data must parse, since the result is
// dereferenced directly.
EntryOptions optionsOf(json::Json data) {
  data["exit_service_id"] = 501;
  data["enabled"] = true;
  return *EntryOptions::fromJson(data);
}

// One notice with the options it needs and the controls expected of it. The name marks a failure's
// trace and ends the screenshot's name, so it has to be unique. Whether a close button is expected
// is not held here but comes from dismissible().
struct CardCase {
  const char* name;
  PairEntryNotice notice;
  EntryOptions options;
  bool button;
  bool progress;
};

// The notice is handed to the card directly, so the state in the JSON does not choose it; the
// trial case, for one, carries awaiting_payment. The free entry has no limit of its own, so its
// title takes the 25 of the free option.
std::vector<CardCase> cardCases() {
  return {
      {"switching", PairEntryNotice::switching, optionsOf({{"switch", {{"state", "preparing"}}}}), false, true},
      {"provisioning", PairEntryNotice::provisioning, optionsOf({{"current_entry", {{"state", "provisioning"}}}}), false, true},
      {"trial_pending", PairEntryNotice::trialPending, optionsOf({{"current_entry", {{"state", "trial_pending"}}}}), false, false},
      {"trial", PairEntryNotice::trial,
       optionsOf({{"current_entry", {{"state", "awaiting_payment"}, {"trial", {{"until", at(240h)}}}}}}), true, false},
      {"trial_remind", PairEntryNotice::trialRemind,
       optionsOf({{"current_entry", {{"state", "trial"}, {"trial", {{"until", at(48h)}}}}}}), true, false},
      {"trial_last_day", PairEntryNotice::trialLastDay,
       optionsOf({{"current_entry", {{"state", "trial"}, {"trial", {{"until", at(6h)}}}}}}), true, false},
      {"free_entry", PairEntryNotice::freeEntry,
       optionsOf({{"current_entry", {{"state", "active"}, {"kind", "free"}}},
                  {"options", json::Json::array({json::Json{{"kind", "free"}, {"speed_limit_mbps", 25}}})}}),
       true, false},
      {"free_switching", PairEntryNotice::freeSwitching, optionsOf({{"current_entry", {{"state", "free_switching"}}}}), false, true},
      {"grace", PairEntryNotice::grace,
       optionsOf({{"current_entry", {{"state", "grace"}, {"hold_until", at(72h)}}}}), true, false},
      {"direct_fallback", PairEntryNotice::directFallback, optionsOf({{"current_entry", {{"state", "direct_fallback"}}}}), true,
       false},
  };
}

// Plays the part of the card's caller, who decides which notices may be closed by passing a close
// callback or leaving it empty.
bool dismissible(PairEntryNotice notice) {
  return notice == PairEntryNotice::trial || notice == PairEntryNotice::trialRemind ||
         notice == PairEntryNotice::trialLastDay || notice == PairEntryNotice::freeEntry;
}

// Runs the ten notices in two languages, twenty cards in all.
TEST(PairEntryHomeCardTest, EachNoticeShowsItsTextsAndControls) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    for (const CardCase& c : cardCases()) {
      SCOPED_TRACE(look.language + " " + c.name);
      // The screen, the reports and the counters are made anew for each card, so the first report
      // and the counts of 1 below can only come from this one.
      screen_testing::AppScreen screen(look, {400, 260});
      widget_testing::Reports reports;
      int actions = 0;
      int closes = 0;
      std::function<void()> onClose;
      // For the other notices the callback stays empty, which has to leave the card without a
      // close button. The same emptiness decides below whether a tap is tried.
      if (dismissible(c.notice)) onClose = [&] { ++closes; };
      screen.show(ui::Center::create({.child = PairEntryHomeCard::create({.notice = c.notice,
                                                                          .options = c.options,
                                                                          .time = kNow,
                                                                          .onAction = [&] { ++actions; },
                                                                          .onClose = onClose,
                                                                          .compact = true})}));
      screen.tester().pump();
      screen.tester().pump(std::chrono::milliseconds(100));
      // The expected texts come from the function the card is meant to use, so this checks that
      // the card shows them and not how they are worded. The wording is the next test's matter.
      const PairEntryNoticeTexts said = pairEntryNoticeTexts(c.notice, c.options, kNow, *screen.texts());
      EXPECT_TRUE(find::text(said.title).count() > 0) << said.title;
      EXPECT_EQ(find::text(said.body).count(), 0u) << "compact: no body";
      EXPECT_EQ(find::byKey(key(PairEntryHomeCard::kButtonKey)).count() > 0, c.button);
      EXPECT_EQ(find::byKey(key(PairEntryHomeCard::kCloseKey)).count() > 0, dismissible(c.notice));
      EXPECT_EQ(find::byKey(key(PairEntryHomeCard::kProgressKey)).count() > 0, c.progress);
      if (c.button) {
        screen.tester().tap(find::byKey(key(PairEntryHomeCard::kButtonKey)));
        EXPECT_EQ(actions, 1);
      }
      if (onClose) {
        screen.tester().tap(find::byKey(key(PairEntryHomeCard::kCloseKey)));
        EXPECT_EQ(closes, 1);
      }
      // An assertion that ends the test, since the lines after it read the first element and an
      // empty list has none.
      ASSERT_FALSE(reports.notices.empty()) << "the card reports itself as shown";
      EXPECT_EQ(reports.notices[0].reason, "pair_entry_" + std::string(memberName(c.notice)));
      EXPECT_EQ(reports.notices[0].severity, "info");
      EXPECT_EQ(reports.notices[0].presentation, "banner");
      EXPECT_EQ(reports.notices[0].screen, "HomePage");
      EXPECT_EQ(reports.notices[0].serviceId, "501");
      // Images load apart from the frames, so the picture is taken only once they are there.
      screen.waitForImages();
      screen.screenshot(std::string("pair_entry_card_") + c.name);
      screen.expectCleanAssets();
    }
  }
}

// Checks the texts without drawing a card; the screens here only supply the localizations of a
// language.
TEST(PairEntryHomeCardTest, TheTextsNameDaysSpeedsAndDates) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen english({"en", 1});
  const toolkit::l10n::Localizations& en = *english.texts();
  // Options with a running trial that ends the given hours after kNow.
  const auto trialIn = [](std::chrono::hours ahead) {
    return optionsOf({{"current_entry", {{"state", "trial"}, {"trial", {{"until", at(ahead)}}}}}});
  };
  // From noon on 10 March, 48 hours lead to 12 March, which is two days left and so the plural
  // form.
  EXPECT_EQ(pairEntryNoticeTexts(PairEntryNotice::trialRemind, trialIn(48h), kNow, en).title,
            en.plural("pe_remind_days", 2, {{"count", "2"}}));
  // Backs up the check above: with the text missing, both of its sides would give the same
  // fallback and still be equal.
  EXPECT_NE(en.plural("pe_remind_days", 2, {{"count", "2"}}), "pe_remind_days.other") << "the plural is shipped";
  // The three reminder branches are covered by 48, 24 and 2 hours: two days, one day and later on
  // the same day.
  EXPECT_EQ(pairEntryNoticeTexts(PairEntryNotice::trialRemind, trialIn(24h), kNow, en).title, en.tr("pe_remind_tomorrow"));
  EXPECT_EQ(pairEntryNoticeTexts(PairEntryNotice::trialRemind, trialIn(2h), kNow, en).title, en.tr("pe_remind_today"));

  // A trial notice without its record names no date; one with it, the short date.
  const EntryOptions noRecord = optionsOf({{"current_entry", {{"state", "trial"}}}});
  EXPECT_EQ(pairEntryNoticeTexts(PairEntryNotice::trial, noRecord, kNow, en).title, en.tr("pe_remind_date", {{"date", ""}}));
  // 240 hours are ten days, from 10 to 20 March. Only the date is searched for, so the words
  // around it may change.
  const std::string dated = pairEntryNoticeTexts(PairEntryNotice::trial, trialIn(240h), kNow, en).title;
  EXPECT_NE(dated.find("Mar 20"), std::string::npos) << dated;

  // The free entry's speed: its own, else the free option's, else 10.
  const EntryOptions withOwn = optionsOf({{"current_entry", {{"state", "free_entry"}, {"speed_limit_mbps", 5}}},
                                          {"options", json::Json::array({json::Json{{"kind", "free"}, {"speed_limit_mbps", 25}}})}});
  // Leaves out the entry's own limit, so that the lookup has to go on to the free option.
  const EntryOptions fromOption = optionsOf({{"current_entry", {{"state", "free_entry"}}},
                                             {"options", json::Json::array({json::Json{{"kind", "free"}, {"speed_limit_mbps", 25}}})}});
  const EntryOptions neither = optionsOf({{"current_entry", {{"state", "free_entry"}}}});
  // The first case holds both 5 and 25, which proves that the entry's own limit comes first and
  // not merely that it is read.
  EXPECT_EQ(pairEntryFreeSpeedMbps(withOwn), 5);
  EXPECT_EQ(pairEntryFreeSpeedMbps(fromOption), 25);
  EXPECT_EQ(pairEntryFreeSpeedMbps(neither), 10);
  EXPECT_EQ(pairEntryNoticeTexts(PairEntryNotice::freeEntry, fromOption, kNow, en).title, en.tr("pe_free_title", {{"mbps", "25"}}));

  // Grace without a hold date names an empty date.
  EXPECT_EQ(pairEntryNoticeTexts(PairEntryNotice::grace, optionsOf({{"current_entry", {{"state", "grace"}}}}), kNow, en).title,
            en.tr("pe_grace_title", {{"date", ""}}));

  // Arabic takes its own plural form for two days.
  screen_testing::AppScreen arabic({"ar", 1});
  const toolkit::l10n::Localizations& ar = *arabic.texts();
  // Compares with the stored form for two and not with another plural() call, so a wrong choice of
  // form would show.
  EXPECT_EQ(pairEntryNoticeTexts(PairEntryNotice::trialRemind, trialIn(48h), kNow, ar).title, *ar.find("pe_remind_days.two"));
}

}  // namespace
}  // namespace korvel::app
