// The pair view over a measured controller: the proposed legs, the more exits, the custom
// exits edited through the pick sheet, the owned toggle and what the take button hands on.

#include "app/features/best_location/pair/pair_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/best_location/pair/custom_exits_section.h"
#include "app/features/best_location/pair/pick_sheet.h"
#include "app/features/best_location/pair/tests/pair_view_fixture.h"
#include "app/widgets/buttons.h"

namespace korvel::app {
namespace {

using namespace pair_testing;
namespace find = ui::find;
using Ids = std::vector<std::string>;

// The two buy forms follow English plural rules: a count of 1 reads "Get 1 location", any other
// count "Get {count} locations". The assertions below compare the filled-in text, so a wrong count
// and a wrong form both fail.
std::shared_ptr<const toolkit::l10n::Localizations> englishTexts() {
  return widget_testing::texts({{"best_location_entry", "Entry"},
                                {"best_location_exit", "Exit"},
                                {"best_location_ms", "{ms} ms"},
                                {"best_location_no_answer", "No answer"},
                                {"best_location_use_mine", "Use mine"},
                                {"best_location_use_my_vpns", "Use my VPNs"},
                                {"best_location_take_new", "Take new"},
                                {"best_location_buy_n.one", "Get {count} location"},
                                {"best_location_buy_n.other", "Get {count} locations"},
                                {"best_location_custom_pick_country", "Choose a country"},
                                {"best_location_custom_pick_exit", "Choose an exit"},
                                {"best_location_custom_nothing", "Nothing found"}});
}

// Finds the button afresh on each call, so after a tap it reads the label of the rebuilt widget.
// It works only for a PrimaryTextButton; the owned toggle is a TriplyTextButton, so its label is
// read separately.
std::string labelOf(ui::WidgetTester& tester, const std::string& buttonKey) {
  return tester.widget<PrimaryTextButton>(find::byKey(key(buttonKey))).props.label;
}

class PairViewTest : public PairViewFixture {};

TEST_F(PairViewTest, TheRouteShowsItsLegsAndMoreExitsAndTheTakeButtonHandsItOn) {
  // home has the lowest value and becomes the entry, de1 the exit. de2 takes no place among the
  // candidates although it is next in line: the four are de1, nl1, fr1 and pl1, which leaves se1
  // out as the fifth.
  measure({{"home", 12}, {"de1", 30}, {"de2", 31}, {"nl1", 40}, {"fr1", 50}, {"pl1", 60}, {"se1", 70}});
  showPair({.home = DirectCountry{.code = "ru", .name = "Russia"}}, englishTexts());
  EXPECT_TRUE(shows(PairView::kEntryKey));
  EXPECT_TRUE(shows(PairView::kExitKey));
  for (const char* extra : {"loc-nl1", "loc-fr1", "loc-pl1"}) EXPECT_TRUE(shows(PairView::kExtraKeyPrefix + std::string(extra)));
  EXPECT_FALSE(shows("best-location-extra-loc-se1")) << "four candidates: the exit and three more";
  EXPECT_FALSE(shows(CustomExitsSection::kKey)) << "no rule countries, no custom exits";
  EXPECT_FALSE(shows(PairView::kOwnedToggleKey)) << "nothing owned";
  EXPECT_TRUE(shows(PairView::kSwitchToSingleKey));
  // Two to buy: the entry home and the exit de1. The extras that are only offered do not count
  // until they are picked.
  EXPECT_EQ(labelOf(tester, PairView::kTakeKey), "Get 2 locations");

  tapKey("best-location-extra-loc-fr1");
  // The picked set holds the location's name "loc-fr1", while the route handed on below names
  // packages by id, "fr1". The pick raises the count from 2 to 3.
  EXPECT_EQ(host().picked, (std::set<std::string>{"loc-fr1"}));
  EXPECT_EQ(labelOf(tester, PairView::kTakeKey), "Get 3 locations");
  tapKey(PairView::kTakeKey);
  // An ASSERT rather than an EXPECT, because calling back() on an empty vector would be undefined.
  ASSERT_EQ(record->pairs.size(), 1u);
  const BestLocationPairChoice& route = record->pairs.back();
  EXPECT_EQ(route.entry.package.id, "home");
  // The order matters here: the proposed exit comes first and the picked extra after it. With
  // nothing owned, toBuy is the same list with the entry put in front.
  EXPECT_EQ(pair_samples::ids(route.exits), (Ids{"de1", "fr1"}));
  EXPECT_EQ(pair_samples::ids(route.toBuy), (Ids{"home", "de1", "fr1"}));
  EXPECT_TRUE(route.homeDirect) << "the switch on and a home country known";

  tapKey(PairView::kSwitchToSingleKey);
  EXPECT_EQ(record->modes, (std::vector<BestLocationMode>{BestLocationMode::single}));
}

TEST_F(PairViewTest, OwnedLegsOfferTheUseButtonUntilTheToggleTreatsEverythingAsNew) {
  measure({{"home", 12}, {"de1", 30}});
  // Both legs are owned, so the route is complete without buying anything: it is still handed on,
  // with an empty toBuy.
  showPair({.setup = {.ownedPackageIds = {"home", "de1"}}}, englishTexts());
  ASSERT_TRUE(shows(PairView::kUseOwnedKey));
  EXPECT_EQ(labelOf(tester, PairView::kUseOwnedKey), "Use mine");
  tapKey(PairView::kUseOwnedKey);
  ASSERT_EQ(record->pairs.size(), 1u);
  EXPECT_TRUE(record->pairs.back().toBuy.empty());
  EXPECT_FALSE(record->pairs.back().homeDirect) << "no home country known";

  // The toggle's label names what a tap will do, not the present state: "Take new" while owned
  // packages are used, "Use my VPNs" once they are ignored. After the tap both owned legs count as
  // purchases again, hence "Get 2 locations".
  EXPECT_EQ(tester.widget<TriplyTextButton>(find::byKey(key(PairView::kOwnedToggleKey))).props.label, "Take new");
  tapKey(PairView::kOwnedToggleKey);
  EXPECT_TRUE(host().ignoreOwned);
  EXPECT_EQ(labelOf(tester, PairView::kTakeKey), "Get 2 locations");
  EXPECT_EQ(tester.widget<TriplyTextButton>(find::byKey(key(PairView::kOwnedToggleKey))).props.label, "Use my VPNs");
}

TEST_F(PairViewTest, ChangingTheEntryToTheChosenExitClearsTheExitChoice) {
  measure({{"home", 12}, {"de1", 30}, {"nl1", 40}, {"fr1", 50}});
  showPair({}, englishTexts());
  // The exit is picked by hand first, so the controller holds a real choice for the new entry to
  // collide with. Left as a mere proposal, pairExitId would have nothing to clear.
  tapKey("best-location-change-Exit");
  tapKey("best-location-pick-nl1");
  EXPECT_EQ(controller->pairExitId(), "nl1");
  tapKey("best-location-change-Entry");
  tapKey("best-location-pick-nl1");
  EXPECT_EQ(controller->pairEntryId(), "nl1");
  // One location cannot serve as both legs. The newer choice wins and the exit goes back to none,
  // which makes the view propose an exit again; the old entry is not swapped into its place.
  EXPECT_EQ(controller->pairExitId(), std::nullopt);
  tapKey(PairView::kTakeKey);
  ASSERT_EQ(record->pairs.size(), 1u);
  EXPECT_EQ(record->pairs.back().entry.package.id, "nl1");
  EXPECT_EQ(record->pairs.back().exits.front().package.id, "de1") << "the first candidate that is not the entry";
}

TEST_F(PairViewTest, CustomExitRowsAreAddedChosenAndRemovedInTheControllersList) {
  measure({{"home", 12}, {"de1", 30}, {"nl1", 40}, {"fr1", 50}});
  // The rule countries are written in upper case and the home country as "ru", so leaving Russia
  // out below depends on a match that ignores case.
  showPair({.setup = {.ruleCountries = {{.code = "AT", .name = "Austria"}, {.code = "RU", .name = "Russia"},
                                        {.code = "US", .name = "United States"}}},
            .home = DirectCountry{.code = "ru", .name = "Russia"}},
           englishTexts());
  ASSERT_TRUE(shows(CustomExitsSection::kKey));
  // Ids count up from 1 in the order of adding. A new row starts without a country but with the
  // proposed exit de1 already filled in, so picking a country is enough to complete it.
  tapKey(CustomExitsSection::kAddKey);
  tapKey(CustomExitsSection::kAddKey);
  ASSERT_EQ(controller->customExitRows().size(), 2u);
  EXPECT_EQ(controller->customExitRows()[0], (CustomExitRow{.id = 1, .countryCode = std::nullopt, .exitPackageId = "de1"}));
  EXPECT_EQ(controller->customExitRows()[1].id, 2);

  // Russia goes direct, so it is not offered; the first row's choice is not offered to the second.
  tapKey("best-location-rule-country-1");
  EXPECT_FALSE(shows("best-location-pick-RU"));
  tapKey("best-location-pick-US");
  EXPECT_EQ(controller->customExitRows()[0].countryCode, "US");
  // With RU going direct and US taken by row 1, AT is the one country left for row 2.
  tapKey("best-location-rule-country-2");
  EXPECT_FALSE(shows("best-location-pick-US"));
  tapKey("best-location-pick-AT");
  tapKey("best-location-rule-exit-2");
  EXPECT_TRUE(shows("best-location-pick-home")) << "the entry may be picked as an exit";
  tapKey("best-location-pick-fr1");
  EXPECT_EQ(controller->customExitRows()[1].exitPackageId, "fr1");

  tapKey(PairView::kTakeKey);
  ASSERT_EQ(record->pairs.size(), 1u);
  const BestLocationPairChoice& route = record->pairs.back();
  ASSERT_EQ(route.customExits.size(), 2u);
  EXPECT_EQ(route.customExits[0].countryCode, "US");
  EXPECT_EQ(route.customExits[0].exit.package.id, "de1");
  EXPECT_EQ(route.customExits[1].countryCode, "AT");
  EXPECT_EQ(route.customExits[1].exit.package.id, "fr1");
  // The exits of the custom rows are merged into the route's exits without repeats: row 1 uses
  // de1, which is there already, and row 2 adds fr1, so two entries come out and not three.
  EXPECT_EQ(pair_samples::ids(route.exits), (Ids{"de1", "fr1"}));

  // Removal goes by id. The remaining row moves to index 0 but keeps id 2, so the keys of its
  // widgets stay the same.
  tapKey("best-location-rule-remove-1");
  ASSERT_EQ(controller->customExitRows().size(), 1u);
  EXPECT_EQ(controller->customExitRows()[0].id, 2);
  EXPECT_FALSE(shows("best-location-rule-1"));
}

TEST_F(PairViewTest, ARowWhoseExitLeftTheOutcomeAsksForAnExitAndIsNotHandedOn) {
  measure({{"home", 12}, {"de1", 30}});
  // The row is put straight into the controller's list before the view is built, with an exit that
  // is in no measured location. Its id 3 shows up in the widget key although it is the only row.
  controller->customExitRows().push_back({.id = 3, .countryCode = "AT", .exitPackageId = "gone"});
  showPair({.setup = {.ruleCountries = {{.code = "AT", .name = "Austria"}}}}, englishTexts());
  // The search is limited to what lies under this row's exit button, so the same text elsewhere on
  // the page cannot satisfy it.
  EXPECT_FALSE(tester.elements(find::descendant(find::byKey(key("best-location-rule-exit-3")), find::text("Choose an exit"))).empty());
  tapKey(PairView::kTakeKey);
  ASSERT_EQ(record->pairs.size(), 1u);
  // The incomplete row is left out, but it does not block the take button: the pair itself is
  // still handed on.
  EXPECT_TRUE(record->pairs.back().customExits.empty());
}

TEST(BuyLabelTest, TheCountPicksTheFormByTheLanguagesRulesWithOneAlwaysOne) {
  const auto english = widget_testing::texts({{"best_location_buy_n.one", "{count} one"},
                                              {"best_location_buy_n.other", "{count} other"}});
  EXPECT_EQ(buyLabel(*english, 1), "1 one");
  EXPECT_EQ(buyLabel(*english, 2), "2 other");
  // Arabic has six plural forms. Counts ending in 03 to 10 take "few" and those ending in 11 to 99
  // "many", so 3 and 11 fall on either side of that border; 100 ends in 00 and takes "other".
  const auto arabic = widget_testing::texts({{"best_location_buy_n.zero", "{count} zero"},
                                             {"best_location_buy_n.one", "{count} one"},
                                             {"best_location_buy_n.two", "{count} two"},
                                             {"best_location_buy_n.few", "{count} few"},
                                             {"best_location_buy_n.many", "{count} many"},
                                             {"best_location_buy_n.other", "{count} other"}},
                                            "ar");
  EXPECT_EQ(buyLabel(*arabic, 1), "1 one");
  EXPECT_EQ(buyLabel(*arabic, 2), "2 two") << "Arabic names a pair in its own form";
  EXPECT_EQ(buyLabel(*arabic, 3), "3 few");
  EXPECT_EQ(buyLabel(*arabic, 11), "11 many");
  EXPECT_EQ(buyLabel(*arabic, 100), "100 other");
  // Chinese has no separate singular, so only the "other" form is supplied, and a count of 1 must
  // find it instead of ending up without a text.
  const auto chinese = widget_testing::texts({{"best_location_buy_n.other", "{count} other"}}, "zh");
  EXPECT_EQ(buyLabel(*chinese, 1), "1 other") << "a language without a one form uses its own other form";
}

}  // namespace
}  // namespace korvel::app
