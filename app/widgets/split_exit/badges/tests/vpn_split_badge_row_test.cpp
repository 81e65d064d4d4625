// The badge row of a service's split exits: the chip alone without exits, one country with
// its name and the direct mark where they fit, and the flag form (as many marks as fit, one
// to four, and "+" with the number of the rest) where they do not.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/widgets/split_exit/badges/vpn_split_badge_row.h"
#include "app/widgets/split_exit/badges/vpn_split_chip.h"
#include "app/widgets/split_exit/badges/vpn_split_exit_mark.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); }

KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

class VpnSplitBadgeRowTest : public ::testing::Test {
 protected:
  void show(std::optional<SplitExits> exits, double width) {
    // The given width is what the row has to fit into, and so decides between the country's name
    // and the flag form.
    tester.pumpWidget(Localizations::create(
        {.localizations = widget_testing::texts({{"split_tunneling_chip", "Split"}}),
         .child = Align::create({.alignment = Alignment::topLeft,
                                 .child = SizedBox::create({.width = width,
                                                            .child = VpnSplitBadgeRow::create({.exits = std::move(exits)})})})}));
    tester.pump();
  }
  // The entry's split: its rules to the given destinations, the rest to `others`.
  std::optional<SplitExits> split(const std::vector<std::string>& rules, const std::string& others) {
    // The entry is the first service, id 10. A destination is another service's id or "direct":
    // rules to "11" with others "direct" give two exits, Paris and the direct one.
    json::Json config{{"entry_service_id", "10"}, {"others", others}, {"rules", json::Json::array()}};
    for (const std::string& d : rules) config["rules"].push_back({{"preset_id", "p" + d}, {"destination", d}});
    return splitExitsOf(*services[0], services, LocationSplitConfig::fromJson(config));
  }
  std::size_t flags() const {
    // The flag keys are numbered by position. Counting up to index 5 goes past the limit of four,
    // so a fifth mark would be counted and fail the test.
    std::size_t n = 0;
    for (int i = 0; i < 6; ++i) n += find::byKey(key("vpn-split-flag-" + std::to_string(i))).count();
    return n;
  }

  WidgetTester tester;
  // Declared after the tester, whose executor it refers to; members are destroyed in reverse
  // order, so the scope ends first.
  toolkit::async::Executor::Scope scope{tester.executor()};
  // The first one is the entry, the others are possible destinations. split() relies on this
  // order.
  ActiveServiceList services{service(R"({"id":"10","flag":"nl","location":"Amsterdam"})"),
                             service(R"({"id":"11","flag":"fr","location":"Paris"})"),
                             service(R"({"id":"12","flag":"de","location":"Berlin"})"),
                             service(R"({"id":"13","flag":"fi","location":"Helsinki"})"),
                             service(R"({"id":"14","flag":"at","location":"Vienna"})"),
                             service(R"({"id":"15","flag":"se","location":"Stockholm"})")};
};

TEST_F(VpnSplitBadgeRowTest, WithoutExitsTheChipStandsAlone) {
  show(std::nullopt, 300);
  EXPECT_EQ(find::byKey(key("vpn-split-badge-row")).count(), 1u);
  EXPECT_EQ(find::byType<VpnSplitChip>().count(), 1u);
  EXPECT_EQ(find::byType<VpnSplitExitMark>().count(), 0u);
}

TEST_F(VpnSplitBadgeRowTest, OneCountryAndTheDirectExitShowTheNameWhereTheyFit) {
  show(split({"11"}, "direct"), 300);
  EXPECT_EQ(find::byKey(key("vpn-split-country")).count(), 1u);
  // Either the location or the country's name may stand there, but exactly one of them.
  EXPECT_EQ(find::text("Paris").count() + find::text("France").count(), 1u);
  EXPECT_EQ(find::byKey(key("vpn-split-direct")).count(), 1u);
  EXPECT_EQ(flags(), 0u);
  // The row's marks: the country's and the direct one.
  EXPECT_EQ(find::byType<VpnSplitExitMark>().count(), 2u);

  // The same two exits in less room: the name has to give way to flags, of which at least one
  // stays.
  show(split({"11"}, "direct"), 90);
  EXPECT_EQ(find::byKey(key("vpn-split-country")).count(), 0u) << "too narrow for the name";
  EXPECT_GE(flags(), 1u);
}

TEST_F(VpnSplitBadgeRowTest, TheFlagFormShowsAsManyMarksAsFitAndTheRestAsANumber) {
  // Five countries and the direct exit make six; four are shown, which leaves 2 for the number.
  show(split({"11", "12", "13", "14", "15"}, "direct"), 400);
  EXPECT_EQ(flags(), 4u) << "four at most";
  EXPECT_EQ(find::text("+2").count(), 1u) << "six exits, the direct one included";
  show(split({"11", "12", "13", "14", "15"}, "direct"), 100);
  // Even where hardly anything fits one mark stays, so the number is 6 - 1 = 5.
  EXPECT_EQ(flags(), 1u) << "one at least";
  EXPECT_EQ(find::text("+5").count(), 1u);
  // Three exits, two from the rules and one for the rest, all fit, so no number may appear.
  show(split({"11", "12"}, "13"), 400);
  EXPECT_EQ(flags(), 3u);
  EXPECT_EQ(find::text("+", true).count(), 0u);
}

// One call of flagCount and its expected result: the row's width, the chip's width, the number of
// exits, the width of the number's text, and the marks to show.
struct CountCase {
  double available;
  double chip;
  int count;
  double more;
  int shown;
};

TEST(VpnSplitBadgeRowFlags, CountsWhatTheWidthLeavesForMarks) {
  // Without a bound on the width, only the number of exits and the limit of four decide: six exits
  // give 4, two give 2.
  const double unbounded = std::numeric_limits<double>::infinity();
  const std::vector<CountCase> cases = {
      {unbounded, 50, 6, 10, 4}, {unbounded, 50, 2, 10, 2},
      // 200 - 50 - 6 - 14 = 130: six marks of 21 would fit, four are shown.
      {200, 50, 6, 10, 4},
      // 120 - 50 - 6 - 14 = 50: two marks.
      {120, 50, 6, 10, 2},
      // The chip counts for at most 0.6 of the width: 100 - 60 - 6 - 14 = 20: none fit, one shows.
      {100, 80, 6, 10, 1},
      {400, 50, 1, 10, 1},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.available) + " " + std::to_string(c.count));
    EXPECT_EQ(VpnSplitBadgeRow::flagCount(c.available, c.chip, c.count, c.more), c.shown);
  }
}

TEST_F(VpnSplitBadgeRowTest, AnAutomaticRussianPairEntryShowsOnlyItsPairedExit) {
  // The paired exit's id is a number here while service ids are strings; 11 still has to find the
  // service "11".
  const ActiveServicePtr pair =
      service(R"({"id":"20","flag":"ru","location":"Moscow","is_ru_auto_pair_entry":true,"paired_exit_service_id":11})");
  // No split settings are passed, so the exit comes from the pair itself. The list has to contain
  // the paired service, and no direct exit is added.
  show(splitExitsOf(*pair, {pair, services[1]}, std::nullopt), 300);
  EXPECT_EQ(find::byKey(key("vpn-split-country")).count(), 1u);
  EXPECT_EQ(find::byKey(key("vpn-split-direct")).count(), 0u);
  EXPECT_EQ(find::byType<VpnSplitExitMark>().count(), 1u);
}

}  // namespace
}  // namespace korvel::app
