// The route the pair view proposes: the entry with its preference for owned locations, the
// exit candidates, the more exits, the custom exits and what is left to buy.

#include "app/features/best_location/pair/pair_route.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/pair/tests/pair_samples.h"

namespace korvel::app {
namespace {

using pair_samples::at;
using pair_samples::id;
using pair_samples::ids;
using Ids = std::vector<std::string>;

// Feeds hand-made latency results to entryFor and pairRoute and compares the ids of the locations
// they choose. The expectations follow the route in order: an entry first, then exit candidates
// from other countries, the main exit, the further exits, and finally what is not yet owned. The
// client's country is "ru" unless a test says otherwise, so "ru" locations count as home and the
// rest as abroad.
BestLocationResult outcomeOf(std::vector<LocationLatency> entries, std::optional<std::string> client = "ru") {
  return BestLocationResult{.entries = std::move(entries), .clientCountryId = std::move(client)};
}

TEST(PairRouteTest, AnOwnedLocationIsTheEntryWithinAThirdOfTheBestLatencyButAtLeast25Ms) {
  struct Case {
    int best;
    int owned;
    bool ownedIsEntry;
  };
  // The allowance is the larger of a third of the best latency and 25 ms. For 30 ms a third is
  // only 10, so 25 applies and the limit is 55: 55 wins and 56 loses. For 90 ms a third is 30,
  // which puts the limit at 120.
  const Case cases[] = {{30, 39, true}, {30, 55, true}, {30, 56, false}, {90, 120, true}, {90, 121, false}};
  for (const Case& c : cases) {
    const BestLocationResult outcome = outcomeOf({at("ru", "best", c.best), at("ru", "mine", c.owned)});
    const std::optional<LocationLatency> entry = entryFor(outcome, {"mine"});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->package.id, c.ownedIsEntry ? "mine" : "best") << c.best << " / " << c.owned;
  }
}

TEST(PairRouteTest, TheEntryIsTheBestAnsweringLocationWithoutOwnedOnesAndNoneWithoutAnswers) {
  const BestLocationResult outcome = outcomeOf({at("ru", "slow", 80), at("de", "fast", 20), at("nl", "mute", std::nullopt)});
  EXPECT_EQ(id(entryFor(outcome, {})), "fast");
  EXPECT_EQ(id(entryFor(outcome, {"mute"})), "fast") << "an owned location that did not answer is never the entry";
  EXPECT_FALSE(entryFor(outcomeOf({at("de", "mute", std::nullopt)}), {}));
  // A silent location abroad can be an exit, but only once there is an entry; here nothing
  // answered, so the route stays empty.
  EXPECT_FALSE(pairRoute(outcomeOf({at("de", "mute", std::nullopt)}), {}).exit) << "no entry, no exit";
}

// Six answering countries abroad besides the entry at home.
BestLocationResult sixAbroad() {
  // Latencies rise in list order, so expected ids can be read off from left to right. Germany has
  // two locations to show the limit of one per country: de2 is left out although its 21 ms beat
  // the 30 ms of nl1.
  return outcomeOf({at("ru", "home", 10), at("de", "de1", 20), at("de", "de2", 21), at("nl", "nl1", 30),
                    at("fr", "fr1", 40), at("pl", "pl1", 50), at("se", "se1", 60), at("fi", "fi1", 70)});
}

TEST(PairRouteTest, TheExitCandidatesAreFourCountriesAbroadAndTheMoreExitsTheirPositionsTwoToFour) {
  const PairRoute route = pairRoute(sixAbroad(), {});
  EXPECT_EQ(id(route.entry), "home");
  // Four is the limit, so se1 and fi1 fall off the end even though they answered.
  EXPECT_EQ(ids(route.exitCandidates), (Ids{"de1", "nl1", "fr1", "pl1"})) << "one per country";
  EXPECT_EQ(id(route.exit), "de1");
  EXPECT_EQ(ids(route.candidates), (Ids{"de1", "nl1", "fr1", "pl1"}));
  EXPECT_EQ(ids(route.moreExits), (Ids{"nl1", "fr1", "pl1"}));
  EXPECT_EQ(ids(route.exits), (Ids{"de1"}));
  // The entry comes first and the exits follow; further exits that nobody picked are not bought.
  EXPECT_EQ(ids(route.toBuy), (Ids{"home", "de1"}));
}

TEST(PairRouteTest, AChosenExitOutsideTheCandidatesLeadsTheListAndTheMoreExitsStayPositionsTwoToFour) {
  const PairRoute route = pairRoute(sixAbroad(), {.chosenExit = "fi1"});
  EXPECT_EQ(id(route.exit), "fi1");
  // The chosen exit is put in front of the four candidates, which makes five. Positions two to
  // four are counted on this longer list, so pl1 drops out of the further exits.
  EXPECT_EQ(ids(route.candidates), (Ids{"fi1", "de1", "nl1", "fr1", "pl1"}));
  EXPECT_EQ(ids(route.moreExits), (Ids{"de1", "nl1", "fr1"}));
}

TEST(PairRouteTest, AChosenExitThatIsTheEntryGivesWayToTheFirstCandidate) {
  // With nl1 as the entry, both "nl" and the client's "ru" are excluded, and se1 moves up into the
  // fourth place.
  const PairRoute route = pairRoute(sixAbroad(), {.chosenEntry = "nl1", .chosenExit = "nl1"});
  EXPECT_EQ(id(route.entry), "nl1");
  EXPECT_EQ(ids(route.exitCandidates), (Ids{"de1", "fr1", "pl1", "se1"})) << "neither the entry's nor the client's country";
  EXPECT_EQ(id(route.exit), "de1");
}

TEST(PairRouteTest, AChosenEntryMustHaveAnsweredElseTheProposedOneStays) {
  const BestLocationResult outcome = outcomeOf({at("ru", "home", 10), at("de", "de1", 20), at("nl", "mute", std::nullopt)});
  // An entry has to have answered, while a chosen exit need not: the same "mute" is refused here
  // and accepted as the exit below.
  EXPECT_EQ(id(pairRoute(outcome, {.chosenEntry = "mute"}).entry), "home");
  EXPECT_EQ(id(pairRoute(outcome, {.chosenEntry = "de1"}).entry), "de1");
  EXPECT_EQ(id(pairRoute(outcome, {.chosenExit = "mute"}).exit), "mute") << "an exit may be a silent location";
}

TEST(PairRouteTest, OnlySilentLocationsAbroadGiveAnExitOfARecommendedCountryFirst) {
  // No location abroad has a latency to sort by, so the recommended nl1 leads and de1 and fr1 keep
  // their list order. home2 is silent too but lies in the client's country, so it is no candidate.
  const BestLocationResult outcome =
      outcomeOf({at("ru", "home", 10), at("de", "de1", std::nullopt), at("nl", "nl1", std::nullopt, /*recommended=*/true),
                 at("fr", "fr1", std::nullopt), at("ru", "home2", std::nullopt)});
  const PairRoute route = pairRoute(outcome, {});
  EXPECT_EQ(ids(route.exitCandidates), (Ids{"nl1", "de1", "fr1"}));
  EXPECT_EQ(id(route.exit), "nl1");
}

TEST(PairRouteTest, WithoutAClientCountryEveryCountryButTheEntrysIsAbroad) {
  // b answered but shares the country of the entry a, which leaves c alone.
  const BestLocationResult outcome = outcomeOf({at("ru", "a", 10), at("ru", "b", 12), at("de", "c", 20)}, std::nullopt);
  EXPECT_EQ(ids(pairRoute(outcome, {}).exitCandidates), (Ids{"c"}));
}

TEST(PairRouteTest, OwnedLocationsAreLeftOutOfWhatIsToBuy) {
  const BestLocationResult outcome = outcomeOf({at("ru", "home", 10), at("de", "de1", 20)});
  EXPECT_TRUE(pairRoute(outcome, {.owned = {"home", "de1"}}).toBuy.empty());
  EXPECT_EQ(ids(pairRoute(outcome, {.owned = {"home"}}).toBuy), (Ids{"de1"}));
  EXPECT_EQ(ids(pairRoute(outcome, {}).toBuy), (Ids{"home", "de1"})) << "nothing owned: both";
}

TEST(PairRouteTest, PickedExtrasCountOnlyWhileTheyAreAmongTheMoreExits) {
  // Picks are location texts, not package ids: the sample package "fr1" has the location
  // "loc-fr1". The further exits are nl1, fr1 and pl1, so only that pick takes effect.
  PairRouteInputs inputs{.pickedExtras = {"loc-fr1", "loc-fi1"}};
  const PairRoute route = pairRoute(sixAbroad(), inputs);
  EXPECT_EQ(ids(route.pickedExtras), (Ids{"fr1"})) << "fi1 is not offered, though its text stays picked";
  EXPECT_EQ(ids(route.exits), (Ids{"de1", "fr1"}));
  EXPECT_EQ(ids(route.toBuy), (Ids{"home", "de1", "fr1"}));
}

TEST(PairRouteTest, CustomExitsComeFromRowsWithACountryAndAnExitOfTheOutcome) {
  // Rows 1 and 4 are complete. Row 2 has no country and row 3 names an exit that is not in the
  // result, so neither gives a custom exit.
  const std::vector<CustomExitRow> rows = {
      {.id = 1, .countryCode = "US", .exitPackageId = "se1"},
      {.id = 2, .countryCode = std::nullopt, .exitPackageId = "nl1"},
      {.id = 3, .countryCode = "GB", .exitPackageId = "gone"},
      {.id = 4, .countryCode = "CA", .exitPackageId = "de1"},
  };
  const PairRoute route = pairRoute(sixAbroad(), {.rows = rows});
  ASSERT_EQ(route.customExits.size(), 2u);
  EXPECT_EQ(route.customExits[0].countryCode, "US");
  EXPECT_EQ(route.customExits[0].exit.package.id, "se1");
  EXPECT_EQ(route.customExits[1].countryCode, "CA");
  // de1 is the main exit and also the exit of row 4, yet it is listed once. se1 is not among the
  // four candidates, so a row may use a location outside them.
  EXPECT_EQ(ids(route.exits), (Ids{"de1", "se1"})) << "each exit once, the main exit first";
}

}  // namespace
}  // namespace korvel::app
