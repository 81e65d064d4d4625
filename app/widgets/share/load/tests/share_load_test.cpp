// The share load as its views read it: the figures' lenient reading, the zone rule at the
// thresholds, the load bar's geometry, the needed calculator, and what the card and the strip
// show for measured and unmeasured loads in the program's look (English and Arabic
// screenshots under test_output/screens).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/share_load.h"
#include "app/widgets/share/load/share_load_figures.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/share/load/share_load_bar.h"
#include "app/widgets/share/load/share_load_card.h"
#include "app/widgets/share/load/share_load_hourly_chart.h"
#include "app/widgets/share/load/share_load_zone_legend.h"
#include "app/widgets/share/load/share_load_zone_look.h"
#include "app/widgets/share/load/share_load_strip.h"
#include "app/widgets/share/load/sharing_capacity.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using json::Json;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Names a widget by string value. The same helper builds the keys the finders look up and the ones
// the strip test gives to its own two widgets.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Takes the record out of the optional without a check, so the body must be a JSON object; for an
// array, a text or null fromJson returns nullopt and there would be nothing to dereference.
ShareLoad loadOf(Json body) { return *ShareLoad::fromJson(body); }

TEST(ShareLoadTest, TheRecordIsReadLenientlyAndOnlyFromAnObject) {
  // A body that is not an object gives no load at all, which is different from an empty object:
  // that one reads as a load with default figures.
  for (const Json& value : {Json::array(), Json("load"), Json(nullptr)}) EXPECT_EQ(ShareLoad::fromJson(value), std::nullopt) << value;
  // Nearly each field here has the wrong type or lies out of range, so one parse covers the whole
  // reading. Two manners show up: the guest counts take a text or a fraction ("4" gives 4, 6.9 is
  // cut to 6), while the optional integers accept an integer and nothing else.
  const ShareLoadFigures load = ShareLoadFigures::of(loadOf(Json::parse(R"({"guests": "4", "guests_today": 6.9, "measured": "true", "now_pct": 140,
      "peak_24h_pct": -5, "yellow_pct": 140, "hourly": [10, "x", 55.5, null], "max_invitations": 5.0,
      "draxo_key_limit": 3, "draxo_keys_used": "2", "draxo_count_semantics": 7})")));
  EXPECT_EQ(load.guests, 4);
  EXPECT_EQ(load.guestsToday, 6);
  EXPECT_FALSE(load.measured) << "only the literal true";
  // The measured percentages are held within 0..100: 140 comes out as 100 and, in the next check,
  // -5 as 0.
  EXPECT_EQ(load.nowPct, 100);
  EXPECT_EQ(load.peak24hPct, 0);
  EXPECT_EQ(load.yellowPct, 140) << "thresholds are not clamped";
  // The body has no red_pct, so this is the default, and it stays 85 although the yellow threshold
  // given is higher. Figures do not put the two thresholds in order; the legend shares further
  // down do that for themselves.
  EXPECT_EQ(load.redPct, 85);
  // An hour that cannot be read becomes -1 and keeps its place, so the list stays as long as the
  // input and later hours do not shift. The text and the null turn into -1, and 55.5 is cut to 55.
  EXPECT_EQ(load.hourly, (std::vector<std::int64_t>{10, -1, 55, -1}));
  // 5.0 is a whole number but a floating one in JSON, and the strict reading drops it.
  EXPECT_EQ(load.maxInvitations, std::nullopt);
  EXPECT_EQ(load.draxoKeyLimit, std::optional<std::int64_t>(3));
  EXPECT_EQ(load.draxoKeysUsed, std::nullopt) << "a text is not an integer here";
  EXPECT_EQ(load.draxoCountSemantics, std::nullopt);
}

// Both thresholds belong to the zone they open: with the defaults 59 is green, 60 to 84 yellow and
// 85 red. Changing a comparison from "at least" to "above" breaks the cases that sit right on a
// threshold.
TEST(ShareLoadTest, ZonesFollowTheThresholds) {
  struct Case {
    Json body;
    std::int64_t pct;
    ShareLoadZone zone;
  };
  const std::vector<Case> cases = {
      {Json::object(), 85, ShareLoadZone::red},    {Json::object(), 60, ShareLoadZone::yellow},
      {Json::object(), 59, ShareLoadZone::green},  {Json::object(), 84, ShareLoadZone::yellow},
      {{{"yellow_pct", 30}, {"red_pct", 50}}, 50, ShareLoadZone::red},
      {{{"yellow_pct", 30}, {"red_pct", 50}}, 29, ShareLoadZone::green},
      {{{"yellow_pct", 30}, {"red_pct", 50}}, 30, ShareLoadZone::yellow},
  };
  for (const Case& c : cases) {
    Json body = c.body;
    // The percentage under test is also written as the current load, so zoneOf(pct) and zone(),
    // which takes no argument, have to agree on it. The case is const, hence the copy of its body.
    body["now_pct"] = c.pct;
    const ShareLoadFigures load = ShareLoadFigures::fromJson(body);
    EXPECT_EQ(load.zoneOf(c.pct), c.zone) << body;
    EXPECT_EQ(load.zone(), c.zone) << body;
  }
}

TEST(ShareLoadTest, TheBarsGeometry) {
  // The body, width and thickness go in; segments, fill and peakX are what must come out. An empty
  // peakX means that no marker is drawn.
  struct Case {
    Json body;
    double width;
    double thickness;
    std::vector<double> segments;
    double fill;
    std::optional<double> peakX;
  };
  // The fill is the current share of the width, but not less than the thickness: 50 % of 200 is
  // 100, while 1 % of 100 would be 1 and becomes 10. The marker's x lies one before the peak's own
  // point, so 70 % of 200 is 140 and gives 139. At the right end it is held two short of the
  // width, 98 of 100.
  const std::vector<Case> cases = {
      // The defaults split the track 60 : 25 : 15.
      {{{"now_pct", 50}, {"peak_24h_pct", 70}}, 200, 10, {120, 50, 30}, 100, 139},
      // 0 % still fills as wide as the bar is thick; now above the peak: no marker.
      {{{"now_pct", 0}, {"peak_24h_pct", 0}}, 200, 10, {120, 50, 30}, 10, std::nullopt},
      {{{"now_pct", 100}, {"peak_24h_pct", 100}}, 200, 5, {120, 50, 30}, 200, std::nullopt},
      {{{"now_pct", 80}, {"peak_24h_pct", 40}}, 200, 10, {120, 50, 30}, 160, std::nullopt},
      // A peak at 100 % keeps its marker inside the bar; one at 0 % is not drawn (now is not below it).
      {{{"now_pct", 10}, {"peak_24h_pct", 100}}, 100, 10, {60, 25, 15}, 10, 98},
      {{{"yellow_pct", 50}, {"red_pct", 75}, {"now_pct", 1}, {"peak_24h_pct", 2}}, 100, 10, {50, 25, 25}, 10, 1},
  };
  for (const Case& c : cases) {
    const ShareLoadBarShape shape = ShareLoadBarShape::of(ShareLoadFigures::fromJson(c.body), c.width, c.thickness);
    SCOPED_TRACE(c.body.dump());
    // The height depends on the thickness alone and not on the load: a bar 10 thick takes 18, one
    // 5 thick takes 13.
    EXPECT_DOUBLE_EQ(shape.height, c.thickness + 8);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(shape.segments[i], c.segments[i]) << i;
    EXPECT_DOUBLE_EQ(shape.fillWidth, c.fill);
    // Presence is compared first, and the values are read just when both sides have one. A missing
    // marker then fails as a plain mismatch instead of dereferencing an empty optional.
    EXPECT_EQ(shape.peakX.has_value(), c.peakX.has_value());
    if (shape.peakX && c.peakX) {
      EXPECT_DOUBLE_EQ(*shape.peakX, *c.peakX);
    }
  }
}

TEST(ShareLoadTest, SlotsNeededUnderAKeyLimit) {
  struct Case {
    std::string typed;
    std::int64_t limit;
    std::optional<std::int64_t> needed;
  };
  // The division rounds up, so 9 devices at 3 a slot need 3 slots and 10 already need 4; 10000
  // need 3334. The bounds count as valid, with 0 and 10001 just outside them. A limit of 0 gives
  // no answer, as there is nothing to divide by.
  const std::vector<Case> cases = {{"9", 3, 3},    {"10", 3, 4},      {"1", 3, 1},   {"0", 3, std::nullopt},
                                   {"10001", 3, std::nullopt},        {"nine", 3, std::nullopt},
                                   {"", 3, std::nullopt},             {"10000", 3, 3334},
                                   {"-4", 3, std::nullopt},           {"9", 0, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(sharingSlotsNeeded(c.typed, c.limit), c.needed) << c.typed << " / " << c.limit;
}

TEST(ShareLoadTest, TheKeyLimitAppliesOnlyWithTheRollingCountAPositiveLimitAndAWindow) {
  // A load that meets the three conditions together. The loop below spoils one field at a time in
  // a fresh copy, so a failure points at the condition that was not looked at.
  const Json full = {{"draxo_count_semantics", ShareLoadFigures::kRollingKeysSemantics}, {"draxo_key_limit", 3}, {"draxo_key_window_hours", 24}};
  EXPECT_TRUE(ShareLoadFigures::fromJson(full).keyLimitKnown());
  // The wrong values differ in kind: another semantics text, a limit that is an integer but not
  // positive, and a window that is null.
  for (auto [field, value] : std::vector<std::pair<std::string, Json>>{
           {"draxo_count_semantics", "keys"}, {"draxo_key_limit", 0}, {"draxo_key_window_hours", nullptr}}) {
    Json body = full;
    body[field] = value;
    EXPECT_FALSE(ShareLoadFigures::fromJson(body).keyLimitKnown()) << body;
  }
}

// Shared ground for the tests that put widgets on a screen. A test calls show() first; textOf()
// and tr() reach through the screen it creates and have nothing to work on before that.
class ShareLoadViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  // Puts the child on a new screen of 400 by 1300 and lets it settle, so callers can measure and
  // read at once. With 16 of padding on both sides the child has 368 of width to use. Whatever was
  // found on the previous screen is gone after this call, including references to its widgets.
  void show(const ScreenLook& look, ui::WidgetPtr child) {
    // One screen at a time: each holds an executor scope over the one before it.
    screen.reset();
    // Assigning alone would build the new screen while the old one still exists, since the right
    // side is evaluated first. That is why the reset above is a step of its own.
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 1300});
    screen->show(ui::SingleChildScrollView::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)), .child = std::move(child)}));
    screen->tester().pumpAndSettle();
  }
  // True for one match or several. Tests that care about the number ask the finder for its count
  // instead.
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  // The key has to sit on the Text widget itself, not on a box around it, because the widget is
  // read as ui::Text.
  std::string textOf(const std::string& k) { return screen->tester().widget<ui::Text>(find::byKey(key(k))).props.data; }
  // Looks the text up in the language of the current screen, so the same expectation holds for
  // English and Arabic looks.
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }
  std::unique_ptr<AppScreen> screen;
};

// The base record that the view tests copy and then alter. It names no thresholds, so the defaults
// of 60 and 85 apply and 91 is red. One hour is -1, a gap, and draxo_keys_used is left out on
// purpose of the dash that the calculator test expects.
const Json kRedLoad = Json::parse(R"({"guests": 7, "guests_today": 9, "measured": true, "now_pct": 91, "peak_24h_pct": 96,
    "hourly": [20, 35, -1, 60, 72, 88, 91], "draxo_key_limit": 3, "draxo_key_window_hours": 24,
    "draxo_count_semantics": "distinct_non_revoked_keys_rolling_24h"})");

TEST_F(ShareLoadViewsTest, TheCardShowsWhatTheLoadHas) {
  // The chart and withBuy fields are what the caller passes to the card; the flags in the last
  // line are the parts that must then be visible.
  struct Case {
    std::string name;
    Json load;
    bool chart;
    bool withBuy;
    bool pill, bar, chartShown, buy, capacity;
  };
  Json yellow = kRedLoad;
  yellow["now_pct"] = 70;
  Json green = kRedLoad;
  green["now_pct"] = 12;
  Json unmeasured = kRedLoad;
  unmeasured["measured"] = false;
  // Without a key limit keyLimitKnown() is false, and that is what hides the calculator in this
  // case; the measured flag accounts for the pill, the bar and the chart.
  unmeasured.erase("draxo_key_limit");
  // The buy button appears in red and yellow but not in green, even when a handler is given. The
  // chart needs both the caller's flag and a measured load: the yellow case lacks the first, the
  // unmeasured one the second.
  const std::vector<Case> cases = {
      {"red", kRedLoad, true, true, true, true, true, true, true},
      {"yellow without the chart flag", yellow, false, false, true, true, false, true, true},
      {"green", green, true, true, true, true, true, false, true},
      {"unmeasured", unmeasured, true, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that a tap is counted from zero for each case.
    int bought = 0;
    show({"en", 1}, ShareLoadCard::create({.load = loadOf(c.load),
                                           .locationName = "Amsterdam",
                                           .onBuyMore = c.withBuy ? std::function<void()>([&] { ++bought; }) : nullptr,
                                           .showHourlyChart = c.chart}));
    EXPECT_EQ(shows(ShareLoadCard::kZoneKey), c.pill);
    EXPECT_EQ(shows(ShareLoadBar::kFillKey), c.bar);
    EXPECT_EQ(shows(ShareLoadCard::kChartKey), c.chartShown);
    EXPECT_EQ(shows(ShareLoadCard::kBuyMoreKey), c.buy);
    EXPECT_EQ(shows(SharingCapacity::kKey), c.capacity);
    EXPECT_EQ(shows(ShareLoadCard::kMeasuringKey), !c.load["measured"].get<bool>());
    EXPECT_EQ(find::text(tr("share_load_title_at", {{"location", "Amsterdam"}})).count(), 1u);
    EXPECT_EQ(find::text(tr("share_load_people", {{"n", "7"}, {"today", "9"}})).count(), 1u) << "the guest line always";
    if (c.buy) {
      // Visible and enabled are two things. In the yellow case no handler is passed: the button is
      // still there, but its onPressed is empty.
      EXPECT_EQ(static_cast<bool>(screen->tester().widget<ui::FilledButton>(find::byKey(key(ShareLoadCard::kBuyMoreKey))).props.onPressed),
                c.withBuy);
      if (c.withBuy) {
        screen->tester().tap(find::byKey(key(ShareLoadCard::kBuyMoreKey)));
        EXPECT_EQ(bought, 1);
      }
    }
  }
}

TEST_F(ShareLoadViewsTest, TheHourlyChartDrawsEveryHourInItsZoneOnOneBaseline) {
  Json load = kRedLoad;
  // Picked for the edges: a gap, two values below the smallest bar, both sides of the 60 and 85
  // thresholds, the full 100, and 140 beyond it.
  load["hourly"] = Json::array({-1, 1, 3, 50, 60, 84, 85, 100, 140});
  struct Bar {
    double height;
    ui::Color color;
  };
  // An hour without a measurement is drawn in the card's own background colour, so it reads as a
  // notch and not as a load of zero.
  const ui::Color gap = ShareLoadCard::kBackground;
  const auto zone = [](ui::Color c) { return c.withOpacity(0.85); };
  // A full bar is 54 high and the others are their share of it: 50 % gives 27, 84 % gives 45.36.
  // The smallest bar is 3 % of that, 1.62, which is why 1 and 3 come out equal. 140 stops at 54,
  // and a gap is a fixed 2.
  const std::vector<Bar> bars = {{2, gap},
                                 {1.62, zone(ShareLoadColors::green)},
                                 {1.62, zone(ShareLoadColors::green)},
                                 {27, zone(ShareLoadColors::green)},
                                 {32.4, zone(ShareLoadColors::yellow)},
                                 {45.36, zone(ShareLoadColors::yellow)},
                                 {45.9, zone(ShareLoadColors::red)},
                                 {54, zone(ShareLoadColors::red)},
                                 {54, zone(ShareLoadColors::red)}};
  // The same expectations run in a right-to-left language, which proves that time keeps running
  // from left to right there and the bars are not mirrored.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    show(look, ShareLoadCard::create({.load = loadOf(load), .showHourlyChart = true}));
    // Stops the test here if the chart is missing, since the lookups below need bars to measure.
    ASSERT_TRUE(shows(ShareLoadCard::kChartKey));
    // Empty for the first bar, which has no neighbour to compare with. After the loop it holds the
    // newest bar, and the "now" label is measured against that.
    std::optional<ui::Rect> previous;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      SCOPED_TRACE(i);
      const auto bar = find::byKey(key(detail::HourlyChart::barKey(i)));
      const ui::Rect rect = screen->tester().getRect(bar);
      EXPECT_NEAR(rect.height(), bars[i].height, 0.01);
      const auto& box = screen->tester().widget<ui::Container>(bar);
      ASSERT_TRUE(box.props.decoration);
      EXPECT_EQ(box.props.decoration->color, bars[i].color);
      if (previous) {
        EXPECT_NEAR(rect.bottom, previous->bottom, 0.01) << "one baseline";
        EXPECT_NEAR(rect.width(), previous->width(), 0.01) << "equal widths";
        EXPECT_NEAR(rect.left - previous->right, 2.4, 0.01) << "1.2 on either side, oldest at the left";
      }
      previous = rect;
    }
    const ui::Rect from = screen->tester().getRect(find::text(tr("share_load_chart_from")));
    const ui::Rect now = screen->tester().getRect(find::text(tr("share_load_chart_now")));
    const ui::Rect first = screen->tester().getRect(find::byKey(key(detail::HourlyChart::barKey(0))));
    // A bar has 1.2 of space on either side, so the chart's real edge lies that far outside the
    // outermost bars. The labels line up with the edge, not with the bars.
    EXPECT_NEAR(from.left, first.left - 1.2, 0.5) << "under the left end";
    EXPECT_NEAR(now.right, previous->right + 1.2, 0.5) << "under the right end";
    EXPECT_GT(from.top, first.bottom);
  }
}

TEST_F(ShareLoadViewsTest, TheZoneLegendSharesTheWidthAsTheThresholds) {
  struct Case {
    std::string why;
    Json yellow, red;
    // The shares add up to 100 in each row, whatever the thresholds are. They are first brought
    // into 0..100, so -10 and 150 act as 0 and 100 and leave yellow the whole width. A red
    // threshold below the yellow one is raised to it: 80 and 40 give 80, 0 and 20. A null here
    // means that the field is left out.
    std::int64_t green, yellowShare, redShare;
  } cases[] = {
      {"the defaults", nullptr, nullptr, 60, 25, 15},
      {"equal thresholds", 70, 70, 70, 0, 30},
      {"thresholds out of bounds", -10, 150, 0, 100, 0},
      {"red below yellow", 80, 40, 80, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Json load = kRedLoad;
    if (!c.yellow.is_null()) load["yellow_pct"] = c.yellow;
    if (!c.red.is_null()) load["red_pct"] = c.red;
    EXPECT_EQ(ZoneLegendShares::of(ShareLoadFigures::of(loadOf(load))),
              (ZoneLegendShares{.green = c.green, .yellow = c.yellowShare, .red = c.redShare}));
    show({"en", 1}, ZoneLegend::create({.load = loadOf(load)}));
    const double width = screen->tester().getSize(find::byKey(key(ZoneLegend::kKey))).width;
    // The label widths below are shares of this one. A legend that had collapsed would let them
    // pass within the tolerance, so a plausible width is required first.
    ASSERT_GT(width, 300);
    // One row for each zone, with the text given as a translation key. The alignments are start,
    // center and end, so the outer labels sit at the ends of the legend.
    struct Label {
      const char* zone;
      const char* text;
      std::int64_t share;
      ui::Color color;
      ui::TextAlign align;
    } labels[] = {{"green", "share_load_zone_green", c.green, ShareLoadColors::green, ui::TextAlign::start},
                  {"yellow", "share_load_zone_yellow", c.yellowShare, ShareLoadColors::yellow, ui::TextAlign::center},
                  {"red", "share_load_zone_red_short", c.redShare, ShareLoadColors::red, ui::TextAlign::end}};
    for (const Label& label : labels) {
      SCOPED_TRACE(label.zone);
      const auto found = find::byKey(key(std::string(ZoneLegend::kLabelKeyPrefix) + label.zone));
      // Has to stop on a mismatch, because the size and the widget of an absent label are read
      // next. When both sides agree that there is none, the loop moves on to the next zone.
      ASSERT_EQ(found.exists(), label.share > 0) << "a zone without a share has no label";
      if (label.share == 0) continue;
      // At a width of 360 the default shares would give 216, 90 and 54.
      EXPECT_NEAR(screen->tester().getSize(found).width, width * static_cast<double>(label.share) / 100, 0.5);
      const ui::Text& text = screen->tester().widget<ui::Text>(found);
      EXPECT_EQ(text.props.data, tr(label.text));
      EXPECT_EQ(text.props.style->color, label.color.withOpacity(0.85));
      EXPECT_EQ(text.props.textAlign, label.align);
      EXPECT_EQ(text.props.maxLines, 1);
    }
  }
}

TEST_F(ShareLoadViewsTest, TheCapacityCalculatorCountsTheSlotsAsTyped) {
  Json load = kRedLoad;
  show({"en", 1}, SharingCapacity::create({.load = loadOf(load)}));
  // Nothing has been typed yet, so this is the result for the initial "9" under a limit of 3.
  EXPECT_EQ(textOf(SharingCapacity::kResultKey), tr("capacity_slots", {{"count", "3"}})) << "starts with 9 devices";
  EXPECT_EQ(find::text(tr("capacity_keys", {{"used", "\u2014"}, {"limit", "3"}, {"hours", "24"}})).count(), 1u)
      << "no keys used given: a dash";
  // The expected texts are made by tr(), so this list can be built only after show().
  for (auto [typed, expected] : std::vector<std::pair<std::string, std::string>>{
           {"10", tr("capacity_slots", {{"count", "4"}})}, {"0", tr("capacity_invalid")}, {"abc", tr("capacity_invalid")}}) {
    screen->tester().enterText(find::byKey(key(SharingCapacity::kInputKey)), typed);
    // The result is a separate Text, and it changes with the frame that follows the input; without
    // this pump the old text would be read.
    screen->tester().pump();
    EXPECT_EQ(textOf(SharingCapacity::kResultKey), expected) << typed;
  }
}

TEST_F(ShareLoadViewsTest, TheStripSaysTheLoadOrThatItIsMeasuredAndTaps) {
  int taps = 0;
  Json unmeasured = kRedLoad;
  unmeasured["measured"] = false;
  // Both strips share one screen, told apart by their outer keys. They have the same guests but
  // different wording, so each sentence must be found exactly once.
  show({"en", 1}, ui::Column::create({.children = {ShareLoadStrip::create({.key = key("measured"), .load = loadOf(kRedLoad),
                                                                           .onTap = [&] { ++taps; }}),
                                                   ShareLoadStrip::create({.key = key("unmeasured"), .load = loadOf(unmeasured)})}}));
  EXPECT_EQ(find::text(tr("share_load_strip", {{"pct", "91"}, {"n", "7"}})).count(), 1u);
  EXPECT_EQ(find::text(tr("share_load_strip_measuring", {{"n", "7"}})).count(), 1u);
  // The fill has the same key in either strip, so the search is limited to what lies under one of
  // them. The unmeasured strip must have no fill even though its record still carries a
  // percentage.
  EXPECT_EQ(find::descendant(find::byKey(key("measured")), find::byKey(key(ShareLoadBar::kFillKey))).count(), 1u);
  EXPECT_EQ(find::descendant(find::byKey(key("unmeasured")), find::byKey(key(ShareLoadBar::kFillKey))).count(), 0u);
  screen->tester().tap(find::byKey(key("measured")));
  EXPECT_EQ(taps, 1);
  EXPECT_LE(screen->tester().getSize(find::descendant(find::byKey(key("measured")), find::byKey(key(ShareLoadStrip::kKey)))).width,
            ShareLoadStrip::kMaxWidth + 32)
      << "at most 300 wide, with its margins";
}

TEST_F(ShareLoadViewsTest, Screens) {
  Json yellow = kRedLoad;
  yellow["now_pct"] = 66;
  // With a number of used keys the calculator shows that number, so the picture covers this form
  // next to the dash of the red card.
  yellow["draxo_keys_used"] = 2;
  Json unmeasured = kRedLoad;
  unmeasured["measured"] = false;
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    // One picture gathers the variants: a card with chart and buy handler but no location, one
    // with a location and neither of those, and the strip in both states. Stretching gives them
    // the full width.
    show(look, ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                   .children = {ShareLoadCard::create({.load = loadOf(kRedLoad), .onBuyMore = [] {}, .showHourlyChart = true}),
                                                ui::SizedBox::create({.height = 12}),
                                                ShareLoadCard::create({.load = loadOf(yellow), .locationName = "Frankfurt"}),
                                                ui::SizedBox::create({.height = 12}),
                                                ShareLoadStrip::create({.load = loadOf(kRedLoad), .onTap = [] {}}),
                                                ShareLoadStrip::create({.load = loadOf(unmeasured), .onTap = [] {}})}}));
    // Images may arrive after the layout has settled, so the picture is taken once they are there.
    screen->waitForImages();
    screen->screenshot("share_load");
    screen->expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
