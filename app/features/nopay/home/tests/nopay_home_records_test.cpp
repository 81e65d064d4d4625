// What the home page records for each stage it shows, and what its test-drive items say.

#include "app/features/nopay/home/records/nopay_home_records.h"

#include <gtest/gtest.h>

#include "app/features/nopay/home/items/nopay_item_texts.h"

namespace korvel::app {
namespace {

using Stage = NopayHomeStage;

// Names the exit but sets neither minutes nor time left, so tests of those texts either set them
// or meet the defaults.
NopayHomeView viewAt(Stage stage, bool signedIn = false) {
  NopayHomeView v;
  v.stage = stage;
  v.signedIn = signedIn;
  v.exit = NopayPlace{.country = "FI", .countryName = "Finland", .cityName = "Helsinki"};
  return v;
}

TEST(NopayHomeRecordsTest, EachStageRecordsItsScreen) {
  NopayHomeView pair = viewAt(Stage::running);
  pair.entry = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Berlin"};
  NopayHomeView pairFailed = viewAt(Stage::failed);
  // A failed test is told apart by pairTried and not by its entry: this view has no entry and
  // still records the state "pair".
  pairFailed.pairTried = true;
  struct Case {
    const char* name;
    NopayHomeView view;
    std::vector<NopayUiRecord> records;
  };
  // The order within a row counts, since records are compared by index: an offer writes its
  // nopay_cta_shown before its screen. A running test's screen depends first on sign-in or an
  // entry: A4 alone, A4b with an entry, A4e when signed in.
  const Case cases[] = {
      {"hidden", viewAt(Stage::hidden), {}},
      {"guest offer", viewAt(Stage::offer),
       {{"nopay_cta_shown", {{"placement", "home_card"}}}, {"nopay_screen_shown", {{"screen", "A1"}, {"state", "guest"}}}}},
      {"signed-in offer", viewAt(Stage::offer, true),
       {{"nopay_cta_shown", {{"placement", "home_card"}}},
        {"nopay_screen_shown", {{"screen", "A1"}, {"state", "signed_in"}}}}},
      {"picking", viewAt(Stage::picking), {{"nopay_screen_shown", {{"screen", "A3c"}}}}},
      {"running single", viewAt(Stage::running), {{"nopay_screen_shown", {{"screen", "A4"}, {"compact", true}}}}},
      {"running pair", pair, {{"nopay_screen_shown", {{"screen", "A4b"}, {"compact", true}}}}},
      {"running signed in", viewAt(Stage::running, true),
       {{"nopay_screen_shown", {{"screen", "A4e"}, {"compact", true}}}}},
      {"vpn off", viewAt(Stage::vpnOff), {{"nopay_screen_shown", {{"screen", "A4"}, {"state", "vpn_off"}}}}},
      {"failed single", viewAt(Stage::failed), {{"nopay_screen_shown", {{"screen", "A10"}, {"state", "single"}}}}},
      {"failed pair", pairFailed, {{"nopay_screen_shown", {{"screen", "A10"}, {"state", "pair"}}}}},
      {"offline", viewAt(Stage::offline), {{"nopay_screen_shown", {{"screen", "A13"}, {"state", "offline"}}}}},
      {"api down", viewAt(Stage::apiDown),
       {{"nopay_screen_shown", {{"screen", "A13"}, {"state", "api_unreachable"}}}}},
      {"return window", viewAt(Stage::returnWindow),
       {{"nopay_screen_shown", {{"screen", "A1"}, {"state", "return_window"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The true argument comes back as "compact" in the running records only; the other stages
    // leave it out.
    const std::vector<NopayUiRecord> got = nopayStageRecords(c.view, true);
    // Stops here when the counts differ, as the loop below would otherwise index past the end of
    // the shorter list.
    ASSERT_EQ(got.size(), c.records.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].event, c.records[i].event);
      EXPECT_EQ(got[i].props, c.records[i].props) << got[i].props.dump();
    }
  }
  // These two screens do not occur in the table above, so their names are checked directly.
  EXPECT_EQ(wireName(NpScreen::a4c2), "A4c2");
  EXPECT_EQ(wireName(NpScreen::a1b), "A1b");
}

TEST(NopayHomeRecordsTest, AFailingLogNeverStopsThePage) {
  int calls = 0;
  // Counts before it throws, so the total shows how many records were attempted and not how many
  // succeeded.
  const NopayEventSink failing = [&](std::string, json::Json) {
    ++calls;
    throw std::runtime_error("sink down");
  };
  EXPECT_NO_THROW(nopayWrite(failing, {nopayTapRecord("a"), nopayTapRecord("b")}));
  EXPECT_EQ(calls, 2) << "a failed record does not drop the next one";
  // An empty sink is accepted as well, and the record is simply not written.
  EXPECT_NO_THROW(nopayWrite({}, {nopayTapRecord("a")}));
}

TEST(NopayHomeRecordsTest, TheCardSaysWhatTheStageIsAndOffersItsNextStep) {
  NopayHomeView running = viewAt(Stage::running);
  running.remainingSeconds = 245;
  NopayHomeView unnamed = viewAt(Stage::running);
  // An exit without names hides the place but leaves title and action alone. The stage has a say
  // too: the failed and offline views below do have a named exit and still show no place.
  unnamed.exit = NopayPlace{};
  struct Case {
    const char* name;
    NopayHomeView view;
    const char* title;
    std::optional<std::string> action;
    bool place;
  };
  const Case cases[] = {
      {"offer", viewAt(Stage::offer), "nopay.home.offer_title", "nopay.home.start", false},
      {"picking", viewAt(Stage::picking), "nopay.home.picking_title", std::nullopt, false},
      {"running", running, "nopay.home.running_title", "nopay.home.keep", true},
      {"running, place not named yet", unnamed, "nopay.home.running_title", "nopay.home.keep", false},
      {"vpn off", viewAt(Stage::vpnOff), "nopay.home.vpn_off_title", "nopay.home.turn_on", true},
      {"failed", viewAt(Stage::failed), "nopay.home.failed_title", "nopay.home.retry", false},
      {"offline", viewAt(Stage::offline), "nopay.home.offline_title", "nopay.home.retry", false},
      {"api down", viewAt(Stage::apiDown), "nopay.home.api_down_title", "nopay.home.retry", false},
      {"return window", viewAt(Stage::returnWindow), "nopay.home.return_title", "nopay.home.keep", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayCardTexts t = nopayCardTexts(c.view);
    EXPECT_EQ(t.titleKey, c.title);
    EXPECT_EQ(t.actionKey, c.action);
    EXPECT_EQ(t.showsPlace, c.place);
  }
  // 245 seconds are 4 minutes and 5 seconds, and both parts are padded to two digits.
  EXPECT_EQ(nopayCardTexts(running).titleArgs.named().at("time"), "04:05");
  // The view sets no minutes, so 10 is the default.
  EXPECT_EQ(nopayCardTexts(viewAt(Stage::offer)).titleArgs.named().at("minutes"), "10");
}

TEST(NopayHomeRecordsTest, TheTrialRowNamesTheExitThePairsEntryAndTheLocalEnd) {
  // The offset is passed in, so the result does not depend on the time zone of the machine. Three
  // hours added to 22:13:20 give 01:13:20 on the next day, shown as 01:13 without the seconds or
  // the date.
  const time::UtcOffsetAt plusThree = [](time::WallTime) { return std::chrono::seconds(3 * 3600); };
  NopayHomeView single = viewAt(Stage::running);
  single.endsAt = time::WallTime(std::chrono::seconds(1700000000));  // 22:13:20 UTC
  EXPECT_EQ(nopayTrialRowTexts(single, plusThree),
            (NopayTrialRowTexts{.title = "Finland", .city = "Helsinki", .flag = "fi", .until = "01:13"}));

  NopayHomeView pair = viewAt(Stage::running);
  pair.entry = NopayPlace{.country = "DE", .countryName = "Germany"};
  EXPECT_EQ(nopayTrialRowTexts(pair, plusThree).entryCity, "Germany") << "an entry without a city names its country";

  NopayHomeView bare = viewAt(Stage::picking);
  // With no country name the title falls back to the bare code. NLD has three letters, so it gives
  // no flag, while FI above becomes "fi".
  bare.exit = NopayPlace{.country = "NLD"};
  EXPECT_EQ(nopayTrialRowTexts(bare, plusThree), (NopayTrialRowTexts{.title = "NLD"}))
      << "no flag for a code that is not two letters; no end time yet";
}

}  // namespace
}  // namespace korvel::app
