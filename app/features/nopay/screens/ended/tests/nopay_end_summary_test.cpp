// What the ended pages say about a finished test drive: the checked lines in their order and
// with their conditions, the main text for each way a test drive ends, and the price lines
// for single and pair routes on each page.

#include "app/features/nopay/screens/ended/nopay_end_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;
using Cat = NopayCheckCategory;
using State = NopayChipState;

// Compares summaries with texts built from the same shipped English strings, so a change of
// wording does not break the tests, while a change of key, argument or order does.
class NopayEndSummaryTest : public ::testing::Test {
 protected:
  std::shared_ptr<const toolkit::l10n::Localizations> shipped = screen_testing::shippedTexts("en");
  // Refers into shipped, which therefore has to be declared first: members are initialised in the
  // order of their declaration.
  const toolkit::l10n::Localizations& texts = *shipped;

  std::string tr(const char* key, const toolkit::l10n::Args& args = {}) const { return npTr(texts, key, args); }
  // Joins the names on its own instead of calling the code under test, so a wrong separator or
  // order there shows up as a difference.
  std::string opened(const std::vector<std::string>& names) const {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return tr("end_opened", {{"list", list}});
  }
  // The country has to match the home country of the fixture's view, because checkedLines passes
  // that name to npCheckName.
  std::string name(Cat c) const { return npCheckName(texts, c, "Turkey"); }
};

TEST_F(NopayEndSummaryTest, OpenedCategoriesAreOneLineAndAllFourSayItOnce) {
  struct Case {
    std::string what;
    std::vector<NopayChip> chips;
    std::vector<std::string> lines;
  };
  // The chips of "video and social" come with social first, and the expected line keeps that
  // order: the names follow the chips, not the enum or the case's title.
  const std::vector<Case> cases = {
      {"all four", {{Cat::foreign, State::ok}, {Cat::video, State::ok}, {Cat::social, State::ok}, {Cat::messenger, State::ok}},
       {tr("end_all_opened")}},
      // The home-country check opening does not complete the four.
      {"three and home",
       {{Cat::foreign, State::ok}, {Cat::video, State::ok}, {Cat::social, State::ok}, {Cat::localDirect, State::ok}},
       {opened({name(Cat::foreign), name(Cat::video), name(Cat::social)})}},
      {"video and social", {{Cat::social, State::ok}, {Cat::video, State::ok}}, {opened({name(Cat::social), name(Cat::video)})}},
      // Applied, failed, unverified and pending checks did not open anything.
      {"not ok",
       {{Cat::foreign, State::applied}, {Cat::video, State::failed}, {Cat::social, State::unverified},
        {Cat::messenger, State::pending}},
       {}},
      {"only home", {{Cat::localDirect, State::ok}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NopayHomeView v = withChips(endedView(), c.chips);
    // Without an exit, and with an end that reports no tunnel time, the chips are the only source
    // of lines, so the whole list can be compared.
    v.exit = {};
    EXPECT_EQ(nopayEndSummary(texts, v, end("expired")).checked, c.lines);
  }
}

TEST_F(NopayEndSummaryTest, CheckedLinesComeInTheirOrder) {
  // This view meets the condition of each kind of line at once: an exit, one opened category,
  // direct sites, an entry and a speed. With 754 seconds of tunnel time that makes six lines.
  NopayHomeView v = asPair(withChips(endedView(), {{Cat::video, State::ok}}));
  v.localDirect = true;
  v = withBc(v, NopayBcView{.flow = NopayFlow::c, .mbps = 87});
  const std::vector<std::string> flowC = nopayEndSummary(texts, v, end("expired", false, 754), {.flowC = true}).checked;
  EXPECT_EQ(flowC, (std::vector<std::string>{"Germany · Frankfurt",
                                             tr("end_in_vpn", {{"dur", npDuration(texts, 754)}}),
                                             opened({name(Cat::video)}),
                                             tr("check_direct", {{"country", "Turkey"}}),
                                             tr("end_via_entry", {{"place", "Turkey · Istanbul"}}),
                                             npBcTr(texts, "c8_speed", {{"n", "87"}})}));
  // The speed is flow C's alone.
  const std::vector<std::string> other = nopayEndSummary(texts, v, end("expired", false, 754)).checked;
  // The speed is pushed last, so the list without flow C is the first five of the six lines. The
  // same view is used, which shows that the option and not the data removes it.
  EXPECT_EQ(other, std::vector<std::string>(flowC.begin(), flowC.end() - 1));
}

TEST_F(NopayEndSummaryTest, LeavesOutWhatIsNotKnown) {
  NopayHomeView v = endedView();
  v.exit = NopayPlace{.country = "DE"};  // a code alone is no place to show
  // The flow C view is present here but has no mbps, which tests the inner of the two conditions
  // in front of the speed line.
  v = withBc(v, NopayBcView{.flow = NopayFlow::c});
  // No tunnel time reported, no speed measured, a single route, no direct sites.
  EXPECT_TRUE(nopayEndSummary(texts, v, end("expired"), {.flowC = true}).checked.empty());

  // A city name is enough to make the place showable, even with no country name beside it.
  v.exit.cityName = "Frankfurt";
  EXPECT_EQ(nopayEndSummary(texts, v, end("expired")).checked, (std::vector<std::string>{"Frankfurt"}));
}

TEST_F(NopayEndSummaryTest, MainTextForEachEnd) {
  // One fixed moment serves both away cases, and the expected text formats it with the same
  // npClock as the code.
  const time::WallTime at = time::fromUnixMillis(1798761600000);
  NopayEndInfo away = end("expired", true);
  away.endedAt = at;
  // This end meets the conditions of both the cap text and the away text, so the case fails if
  // mainText changes the order of its tests.
  NopayEndInfo capAway = end("traffic_cap", true);
  capAway.endedAt = at;
  const std::vector<std::pair<NopayEndInfo, std::string>> cases = {
      {end("expired"), tr("end_text")},
      {end("stopped"), tr("end_text")},
      {away, tr("end_away_text", {{"time", npClock(at)}})},
      // Away without a time of the end: the plain text.
      {end("revoked", true), tr("end_text")},
      {end("traffic_cap"), tr("end_cap_text")},
      {capAway, tr("end_cap_text")},
  };
  // The view is the same for each case, so only the end info can change the text.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(nopayEndSummary(texts, endedView(), cases[i].first).mainText, cases[i].second) << "case " << i;
  }
}

TEST_F(NopayEndSummaryTest, PriceLinesForTheRouteAndThePage) {
  const NopayPriceStrings prices = gatewayPrices();
  // Dereferences without a check, so the fixture's prices must contain each line the table asks
  // for.
  const auto text = [&](const std::optional<NopayPriceLine>& line) { return npPrice(texts, *line); };
  struct Case {
    std::string what;
    NopayHomeView view;
    bool flowC;
    std::string keep;
    std::string trial;
  };
  // Route and page vary independently: flow C changes the keep line of the pair and leaves the
  // single route's lines and both trials alone.
  const std::vector<Case> cases = {
      {"single", endedView(), false, text(prices.keepOne()), text(prices.trial())},
      {"single in flow C", endedView(), true, text(prices.keepOne()), text(prices.trial())},
      {"pair", asPair(endedView()), false, text(prices.keepPair()), text(prices.pairTrial())},
      {"pair in flow C", asPair(endedView()), true, text(prices.keepPairShort()), text(prices.pairTrial())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NopayEndSummary s = nopayEndSummary(texts, c.view, end("expired"), {.flowC = c.flowC});
    EXPECT_EQ(s.keepLine, c.keep);
    EXPECT_EQ(s.trialLine, c.trial);
  }
  // If these texts were equal, the table above would pass even with the wrong line chosen.
  EXPECT_NE(text(prices.keepPair()), text(prices.keepPairShort()));
  EXPECT_NE(text(prices.pairTrial()), text(prices.trial()));
}

TEST_F(NopayEndSummaryTest, APairWithoutItsOwnTrialFallsBackToTheSingleTrial) {
  NopayHomeView v = asPair(endedView());
  // Only the pair's own trial goes away here; the view is still a pair, so trialLine has to reach
  // its second lookup.
  v.prices->inputs.hint.pairAvailable = false;
  EXPECT_EQ(nopayEndSummary(texts, v, end("expired")).trialLine, npPrice(texts, *v.prices->trial()));

  // No trial at all: no trial line, so no week's offer.
  v.prices->inputs.hint.trialAvailable = false;
  EXPECT_EQ(nopayEndSummary(texts, v, end("expired")).trialLine, std::nullopt);
  // The keep line does not depend on the trial hint and must survive without it.
  EXPECT_TRUE(nopayEndSummary(texts, v, end("expired")).keepLine.has_value());
}

TEST_F(NopayEndSummaryTest, WithoutPricesThereAreNoPriceLines) {
  NopayHomeView v = asPair(endedView());
  // The view stays a pair and flow C stays on, so both helpers would have a line to choose if they
  // did not stop at the missing prices.
  v.prices.reset();
  const NopayEndSummary s = nopayEndSummary(texts, v, end("expired"), {.flowC = true});
  EXPECT_EQ(s.keepLine, std::nullopt);
  EXPECT_EQ(s.trialLine, std::nullopt);
}

}  // namespace
}  // namespace korvel::app
