// The quiz's country chooser: the merged list (catalogue first-wins, exit countries added and
// put first, names ordered), the search over names and cities, and the sheet through the
// tester: loading, badges naming the test's exit, selection kept while a search hides it, the
// choose button's action, and every way of closing without a choice answering none.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/chooser/nopay_quiz_countries.h"
#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_row.h"
#include "app/features/nopay/flow_b/chooser/nopay_quiz_country_sheet.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/testing/finder.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// With ms left at 0, a test that does not care about timing can omit it.
NopayQuizExit exitIn(std::string cid, std::string country, std::string name, int ms = 0) {
  return {.cid = std::move(cid), .country = std::move(country), .countryName = std::move(name), .ms = ms};
}

// Reduces a list to its codes in order, so the search test checks both which countries are shown
// and that their order is kept.
std::vector<std::string> codes(const std::vector<NopayQuizCountry>& countries) {
  std::vector<std::string> out;
  for (const NopayQuizCountry& c : countries) out.push_back(c.code);
  return out;
}

// Deliberately not sorted by name: a search must keep this order, while a merge must change it.
// The Cyrillic entry covers names outside ASCII.
const std::vector<NopayQuizCountry> kCatalogue = {
    {.code = "DE", .name = "Germany", .cities = {"Berlin", "Frankfurt"}},
    {.code = "NL", .name = "Netherlands", .cities = {"Amsterdam"}},
    {.code = "FR", .name = "France", .cities = {"Paris"}},
    {.code = "RU", .name = "Россия", .cities = {"Москва"}},
};

TEST(QuizCountryMergeTest, BuildsOneOrderedListFromTheCatalogueAndTheExits) {
  struct Case {
    const char* name;
    std::vector<NopayQuizCountry> loaded;
    std::vector<NopayQuizExit> exits;
    std::vector<NopayQuizCountry> expected;
  };
  // In the first case "nl" becomes "NL" and is listed under the name "Netherlands"; the later "NL"
  // is a duplicate, so "Holland" is dropped, and "" and "USA" fail the two-letter check. Both
  // remaining countries are exits, so the name decides and Finland leads. In the last case "de"
  // and "DE" share one code and "germany" came first; Austria precedes it because "A" compares
  // below "g".
  const std::vector<Case> cases = {
      {"catalogue unreachable: the exits' countries alone, named after the exits, without cities",
       {},
       {exitIn("a", "nl", "Netherlands"), exitIn("b", "FI", "Finland"), exitIn("c", "NL", "Holland"),
        exitIn("d", "", "Nowhere"), exitIn("e", "USA", "States")},
       {{.code = "FI", .name = "Finland"}, {.code = "NL", .name = "Netherlands"}}},
      {"a country in both is listed once, with the catalogue's name and cities, among the exits' countries",
       kCatalogue,
       {exitIn("a", "NL", "Nederland")},
       {{.code = "NL", .name = "Netherlands", .cities = {"Amsterdam"}},
        {.code = "FR", .name = "France", .cities = {"Paris"}},
        {.code = "DE", .name = "Germany", .cities = {"Berlin", "Frankfurt"}},
        {.code = "RU", .name = "Россия", .cities = {"Москва"}}}},
      {"the first of two catalogue entries with one code wins; names compare case by case",
       {{.code = "de", .name = "germany"}, {.code = "DE", .name = "Deutschland"}, {.code = "AT", .name = "Austria"}},
       {},
       {{.code = "AT", .name = "Austria"}, {.code = "DE", .name = "germany"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopayQuizCountryMerge(c.loaded, c.exits), c.expected);
  }
}

TEST(QuizCountryMergeTest, SearchesNamesAndCitiesIgnoringCaseAndBlanks) {
  struct Case {
    std::string query;
    std::vector<std::string> shown;
  };
  // "  AMSTER " is trimmed and lower-cased, then found in the city Amsterdam, not in the name
  // Netherlands. "РОСС" matches only if lower-casing also covers Cyrillic, which an ASCII-only
  // conversion would miss.
  const std::vector<Case> cases = {
      {"", {"DE", "NL", "FR", "RU"}},
      {"   ", {"DE", "NL", "FR", "RU"}},
      {"  AMSTER ", {"NL"}},
      {"an", {"DE", "NL", "FR"}},  // Germany, Netherlands/Amsterdam, France/Frankfurt is Germany's
      {"моск", {"RU"}},
      {"РОСС", {"RU"}},
      {"tokyo", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(codes(nopayQuizCountriesShown(kCatalogue, c.query)), c.shown);
  }
}

// Opens the real sheet on a 400 by 720 screen with English texts, which is why the tests can look
// for literal badge wording.
class QuizCountrySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    screen.emplace(ScreenLook{"en", 1}, ui::Size{400, 720});
    f.emplace(screen->tester(), screen->texts());
    // The fixture shows its root through this hook, so it must be set before showHome().
    f->showRoot = [this](ui::WidgetPtr root) { screen->showBare(std::move(root)); };
    f->showHome();
  }
  void TearDown() override {
    // The screen is empty if SetUp ended before creating it, hence the check. The fixture was
    // built from the screen's tester, so it is released while the screen still exists.
    if (screen) screen->expectCleanAssets();
    f.reset();
  }

  // The list over a loaded catalogue, in the chooser's sheet.
  async::Future<std::optional<NopayQuizCountry>> openList(std::vector<NopayQuizExit> exits,
                                                          std::optional<std::string> wanted = std::nullopt) {
    // Merges the lists itself and opens NopayQuizCountryList directly, which leaves out the
    // loading step; the engine and the body are covered by the last test.
    std::vector<NopayQuizCountry> countries = nopayQuizCountryMerge(kCatalogue, exits);
    auto answer = showNopaySheet<NopayQuizCountry>(
        f->home(),
        [countries, exits, wanted](ui::BuildContext&) -> ui::WidgetPtr {
          return NopayQuizCountryList::create({.countries = countries, .exits = exits, .countryWanted = wanted});
        },
        {.scrolls = false, .tall = true});
    f->settle();
    return answer;
  }
  static std::string row(const std::string& code) { return NopayQuizCountryRow::kKeyPrefix + code; }
  // Looks for the text only inside that country's row, so the same badge on another row cannot
  // satisfy the check.
  bool rowShows(const std::string& code, const std::string& text) {
    return ui::find::descendant(ui::find::byKey(key(row(code))), ui::find::text(text)).exists();
  }

  std::optional<AppScreen> screen;
  std::optional<SheetFixture> f;
};

TEST_F(QuizCountrySheetTest, EachRowNamesTheExitTheTestWouldUse) {
  // Finland has the lower ms, 20 against 40, yet Germany is expected to go through the
  // Netherlands, so the smallest ms alone does not decide the exit. Finland is also absent from
  // kCatalogue, so its row can come only from the exits.
  auto answer = openList({exitIn("nl1", "NL", "Netherlands", 40), exitIn("fi1", "FI", "Finland", 20)});
  ASSERT_TRUE(f->shows(NopayQuizCountryBody::kKey));
  EXPECT_TRUE(rowShows("NL", "In the test"));
  EXPECT_TRUE(rowShows("FI", "In the test")) << "an exit country the catalogue lacks is listed";
  EXPECT_TRUE(rowShows("DE", "Test via Netherlands")) << "the nearest exit stands in for Germany";
  EXPECT_TRUE(rowShows("RU", "Test via Finland"));
  // The exits' countries lead, each group by name.
  const double fi = screen->tester().getRect(ui::find::byKey(key(row("FI")))).top;
  // Compares the top edges on screen, which checks the order as drawn and not just the order of
  // the merged list. Finland and the Netherlands are exits; France leads the remaining group.
  const double nl = screen->tester().getRect(ui::find::byKey(key(row("NL")))).top;
  const double fr = screen->tester().getRect(ui::find::byKey(key(row("FR")))).top;
  EXPECT_LT(fi, nl);
  EXPECT_LT(nl, fr);
  // Showing the sheet must not answer by itself; the future stays open until the sheet closes.
  EXPECT_FALSE(answer.isReady());
}

TEST_F(QuizCountrySheetTest, WithoutExitsNoRowHasABadge) {
  auto answer = openList({});
  ASSERT_TRUE(f->shows(row("DE")));
  EXPECT_FALSE(f->showsText("In the test"));
  // The second argument asks for a partial match, since the full badge text would go on with a
  // country name.
  EXPECT_FALSE(ui::find::text("Test via", true).exists());
}

TEST_F(QuizCountrySheetTest, ASelectionHiddenBySearchCanStillBeChosen) {
  auto answer = openList({exitIn("nl1", "NL", "Netherlands", 40)});
  // Nothing selected: the button does nothing.
  f->tapKey(NopayQuizCountryBody::kChooseKey);
  // Without a selection the button's action is empty, so the sheet has to stay open and the answer
  // pending.
  EXPECT_FALSE(answer.isReady());
  ASSERT_TRUE(f->shows(NopayQuizCountryBody::kKey));

  f->tapKey(row("DE"));
  // "amster" matches Amsterdam, which keeps the Netherlands and hides the selected Germany. The
  // button must still answer Germany, because the choice is looked up in the whole list and not in
  // the rows shown.
  screen->tester().enterText(ui::find::byKey(key(NopayQuizCountryBody::kSearchKey)), "amster");
  f->settle();
  EXPECT_FALSE(f->shows(row("DE")));
  EXPECT_TRUE(f->shows(row("NL")));
  f->tapKey(NopayQuizCountryBody::kChooseKey);
  ASSERT_TRUE(answer.isReady());
  ASSERT_TRUE(answer.value().has_value());
  EXPECT_EQ(answer.value()->code, "DE");
  EXPECT_EQ(answer.value()->name, "Germany");
  // The cities are checked too: the answer is the full catalogue entry, not just a code and a
  // name.
  EXPECT_EQ(answer.value()->cities, (std::vector<std::string>{"Berlin", "Frankfurt"}));
}

TEST_F(QuizCountrySheetTest, TheLastTappedRowIsTheChoice) {
  auto answer = openList({exitIn("nl1", "NL", "Netherlands", 40)});
  f->tapKey(row("DE"));
  f->tapKey(row("FR"));
  f->tapKey(NopayQuizCountryBody::kChooseKey);
  ASSERT_TRUE(answer.isReady() && answer.value());
  EXPECT_EQ(answer.value()->code, "FR");
}

TEST_F(QuizCountrySheetTest, TheEarlierChoiceIsSelectedWhenReopened) {
  // The lower-case code checks that the earlier choice is upper-cased before it is compared with
  // the listed "DE". No row is tapped, so the answer can come only from that initial selection.
  auto answer = openList({}, std::string("de"));
  f->tapKey(NopayQuizCountryBody::kChooseKey);
  ASSERT_TRUE(answer.isReady() && answer.value());
  EXPECT_EQ(answer.value()->code, "DE");
}

TEST_F(QuizCountrySheetTest, EveryWayOfClosingWithoutTheButtonAnswersNone) {
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"tap outside", [this] { f->tapOutside(); }},
      {"escape", [this] { f->escape(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    // Each round opens a new sheet with a choice from before and then taps another row. A
    // selection therefore exists when the sheet closes, which shows that only the button turns it
    // into an answer.
    auto answer = openList({}, std::string("DE"));
    f->tapKey(row("FR"));
    close();
    // Closing must complete the future with no country; a future left pending would keep its
    // caller waiting.
    ASSERT_TRUE(answer.isReady());
    EXPECT_FALSE(answer.value().has_value());
    EXPECT_FALSE(f->shows(NopayQuizCountryBody::kKey));
  }
}

TEST_F(QuizCountrySheetTest, AnEngineWithoutTheKitListsTheExitsCountries) {
  const std::vector<NopayQuizExit> exits = {exitIn("nl1", "NL", "Netherlands", 40), exitIn("de1", "DE", "Germany", 60)};
  // Goes through the public opener, so the body's own load runs. With no kit the catalogue counts
  // as empty, and the merged list holds just the two exit countries.
  auto answer = showNopayQuizCountrySheet(f->home(), f->engine, exits, std::nullopt);
  // The body starts loading only after its first frame, so further frames are pumped to run that
  // callback and draw the list in place of the spinner.
  screen->tester().pump();
  screen->tester().pump(std::chrono::milliseconds(16));
  f->settle();
  ASSERT_TRUE(f->shows(NopayQuizCountryBody::kKey));
  EXPECT_FALSE(ui::find::byType<ui::CircularProgressIndicator>().exists()) << "loaded";
  EXPECT_TRUE(rowShows("DE", "In the test"));
  EXPECT_TRUE(rowShows("NL", "In the test"));
  // France is in kCatalogue but not among the exits, so its absence shows that no catalogue entry
  // was merged in.
  EXPECT_FALSE(f->shows(row("FR")));
  f->tapKey(row("NL"));
  f->tapKey(NopayQuizCountryBody::kChooseKey);
  ASSERT_TRUE(answer.isReady() && answer.value());
  EXPECT_EQ(answer.value()->code, "NL");
  EXPECT_TRUE(f->engine->events.empty()) << "the chooser records nothing";
}

}  // namespace
}  // namespace korvel::app
