// The split-exit views: the banner of destinations without an exit (its inert grey button,
// its impression per count), the card parts (the pill's fills and labels, the close button,
// the round icon), the card and the strip of down exits, the rules banner, and the status
// panel with its numbered steps.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_exit/split_exit_down_card.h"
#include "app/widgets/split_exit/split_exit_rules_banner.h"
#include "app/widgets/split_exit/split_exit_status_panel.h"
#include "app/widgets/split_exit/split_exit_step_row.h"
#include "app/widgets/split_exit/split_exit_strip.h"
#include "lib/json/reader.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_missing_exit_banner.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
namespace palette = detail::SplitExitPalette;

// Shared setup for the view tests. The order of the fields matters: `scope` is built from
// tester.executor(), so the tester has to exist first, and since members are destroyed in reverse,
// the scope ends before the tester does. `reports` collects the notices that the views send.
class SplitExitViewsTest : public ::testing::Test {
 protected:
  // Mounts the view and pumps one more frame. No texts are supplied, so a view shows the catalogue
  // key itself, which is why the tests look for "split_missing_button" and not for a translated
  // label.
  void show(WidgetPtr view) {
    // Without a navigator, so that each show replaces the view.
    tester.pumpWidget(Localizations::create(
        {.localizations = widget_testing::texts({}), .child = Center::create({.child = std::move(view)})}));
    tester.pump();
  }
  // The text must be on screen with a style that sets a colour, because both the style and its
  // colour are dereferenced without a check.
  Color textColour(const std::string& text) {
    return *tester.widget<Text>(find::text(text)).props.style->color;
  }

  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
};

TEST_F(SplitExitViewsTest, TheChooseButtonIsAmberWithAnActionAndGreyAndInertWithout) {
  int chosen = 0;
  show(SplitMissingExitBanner::create({.missing = 2, .onChoose = [&] { ++chosen; }, .serviceId = "s1"}));
  EXPECT_EQ(find::byKey(SplitMissingExitBanner::boxKey()).count(), 1u);
  EXPECT_EQ(textColour("split_missing_button"), palette::amber);
  tester.tap(find::byKey(SplitMissingExitBanner::chooseKey()));
  EXPECT_EQ(chosen, 1);

  // The same banner without onChoose: the button stays in place under the same key but turns grey
  // and is disabled.
  show(SplitMissingExitBanner::create({.missing = 2, .serviceId = "s1"}));
  EXPECT_EQ(textColour("split_missing_button"), palette::inert);
  EXPECT_FALSE(tester.widget<TextButton>(find::byKey(SplitMissingExitBanner::chooseKey())).enabled());
  // Tapping the disabled button must leave the count at the 1 reached above.
  tester.tap(find::byKey(SplitMissingExitBanner::chooseKey()));
  EXPECT_EQ(chosen, 1);
}

// The count of missing destinations is the identity of the impression. Showing 2, 2 and 3 in turn
// therefore gives two notices, "2" and "3": the repeated 2 is the same impression, the 3 a new
// one.
TEST_F(SplitExitViewsTest, TheBannerReportsAgainWhenTheNumberOfMissingDestinationsChanges) {
  show(SplitMissingExitBanner::create({.missing = 2, .serviceId = "s1"}));
  show(SplitMissingExitBanner::create({.missing = 2, .serviceId = "s1"}));
  show(SplitMissingExitBanner::create({.missing = 3, .serviceId = "s1"}));
  // ASSERT ends the test here when the count is wrong, so that the indexing further down can't
  // reach past the end of the list.
  ASSERT_EQ(reports.notices.size(), 2u);
  for (const NoticeReport& n : reports.notices) {
    EXPECT_EQ(n.reason, "split_missing_exit_rules");
    EXPECT_EQ(n.severity, "warning");
    EXPECT_EQ(n.presentation, "banner");
    EXPECT_EQ(n.serviceId, "s1");
  }
  EXPECT_EQ(reports.notices[0].identity, "2");
  EXPECT_EQ(reports.notices[1].identity, "3");
}

// One row of the pill table: the two inputs, then what they must lead to. `gradient` tells whether
// the face has a gradient instead of the plain dark fill, and `label` is the expected text colour.
struct PillCase {
  const char* name;
  bool primary;
  bool action;
  bool gradient;
  Color label;
};

// The gradient needs both primary and an action. The label depends on the action alone: white with
// one and grey without, whichever kind of pill it is.
TEST_F(SplitExitViewsTest, ThePillsFillAndLabelFollowPrimaryAndAction) {
  const std::vector<PillCase> cases = {
      {"primary with action", true, true, true, Color(0xFFFFFFFF)},
      {"primary without action", true, false, false, palette::inert},
      {"secondary with action", false, true, false, Color(0xFFFFFFFF)},
      {"secondary without action", false, false, false, palette::inert},
  };
  for (const PillCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that each case counts from zero and a tap in one case can't hide
    // a missing tap in the next.
    int pressed = 0;
    // The box fixes the width at 300 and leaves the height to the pill, so the rectangle checked
    // below shows that the pill fills the width it is given and takes its height from the prop.
    show(SizedBox::create({.width = 300,
                           .child = detail::PillButton::create({.label = "Go",
                                                                .onPressed = c.action ? std::function<void()>([&] { ++pressed; })
                                                                                      : nullptr,
                                                                .primary = c.primary,
                                                                .height = 38})}));
    const auto& face = tester.widget<Container>(find::byType<Container>());
    ASSERT_TRUE(face.props.decoration);
    EXPECT_EQ(face.props.decoration->gradient.has_value(), c.gradient);
    // The plain fill is compared just for the cases without a gradient.
    if (!c.gradient) {
      EXPECT_EQ(face.props.decoration->color, palette::darkFill);
    }
    EXPECT_EQ(textColour("Go"), c.label);
    const Rect r = tester.getRect(find::byType<Container>());
    EXPECT_DOUBLE_EQ(r.width(), 300);
    EXPECT_DOUBLE_EQ(r.height(), 38);
    // The tap is made in the disabled cases too, where it has to leave `pressed` at 0.
    tester.tap(find::text("Go"));
    EXPECT_EQ(pressed, c.action ? 1 : 0);
  }
}

TEST_F(SplitExitViewsTest, TheRoundIconAndTheCloseButton) {
  int closed = 0;
  // The row shrinks to its children, so the sizes measured are their own. The icon gets no size
  // and must come out at its default of 40, while the close button must follow the 28 passed to
  // it.
  show(Row::create({.mainAxisSize = MainAxisSize::min,
                    .children = {detail::RoundIcon::create({.icon = Icons::error}),
                                 detail::CloseButton::create({.onPressed = [&] { ++closed; }, .size = 28})}}));
  EXPECT_EQ(tester.getRect(find::byType<detail::RoundIcon>()).size(), (Size{40, 40}));
  EXPECT_EQ(tester.getRect(find::byKey(detail::CloseButton::dismissKey())).size(), (Size{28, 28}));
  tester.tap(find::byKey(detail::CloseButton::dismissKey()));
  EXPECT_EQ(closed, 1);
}

ActiveServicePtr service(const std::string& json) { return ActiveService::fromJson(json::parse(json).value()); }

// The texts of the split-exit views with their arguments shown.
std::shared_ptr<const toolkit::l10n::Localizations> splitTexts() {
  // The brackets around {via} make an empty place visible: "rules via []" can be told from a text
  // that is missing. The differing words "others" and "rules" show which of the two bodies a view
  // picked. The steps title is in lower case here, so capitals on screen must come from the panel.
  return widget_testing::texts({{"split_exit_card_title", "down: {place}"},
                                {"split_exit_card_title_many", "many down: {places}"},
                                {"split_exit_card_others", "others via [{via}]"},
                                {"split_exit_card_rules", "rules via [{via}]"},
                                {"split_exit_card_button", "open"},
                                {"split_exit_rules_banner", "{place} down, via {via}"},
                                {"split_exit_panel_body", "body {place}"},
                                {"split_exit_panel_body_others", "others {place}"},
                                {"split_exit_steps_title", "what you can do"}});
}

// Adds to the fixture real texts with their arguments, and an account with one entry and two down
// exits whose statuses differ in the two points the views react to: whether the other traffic uses
// the exit, and which service stands in.
class SplitExitCardsTest : public SplitExitViewsTest {
 protected:
  // Like show(), but with splitTexts() and a fixed width. The default of 380 suits the cards,
  // while the panel tests pass 420.
  void showWithTexts(WidgetPtr view, double width = 380) {
    tester.pumpWidget(Localizations::create(
        {.localizations = splitTexts(),
         .child = Center::create({.child = SizedBox::create({.width = width, .child = std::move(view)})})}));
    tester.pump();
  }
  // Tells whether the text is present, not how often, so a text shown twice passes as well.
  bool shows(const std::string& text) { return find::text(text).count() > 0; }

  const ActiveServicePtr entry = service(R"({"id":"10","location":"Amsterdam","split_tunneling":true})");
  // Names no "via", so the views fall back to its entry "10", which is Amsterdam. With
  // "others_exit" set, the card uses the "others" body.
  const ActiveServicePtr paris =
      service(R"({"id":"11","location":"Paris","split_exit":{"state":"down","entry":"10","others_exit":true}})");
  // Its "via" is "77", an id that none of the services here has. Tests use it for the case of a
  // place that can't be named, and it gets the "rules" body because "others_exit" is absent.
  const ActiveServicePtr berlin =
      service(R"({"id":"12","location":"Berlin","split_exit":{"state":"down","entry":"10","via":"77"}})");
};

TEST_F(SplitExitCardsTest, TheCardNamesTheExitAndTheViaPlaceOfItsStatus) {
  int opened = 0;
  int dismissed = 0;
  showWithTexts(SplitExitDownCard::create({.onDismiss = [&] { ++dismissed; },
                                           .exits = {paris},
                                           .services = {entry, paris},
                                           .onOpen = [&] { ++opened; }}));
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("split-exit-card")).count(), 1u);
  EXPECT_TRUE(shows("down: Paris"));
  EXPECT_TRUE(shows("others via [Amsterdam]")) << "no via named: the via is the entry";
  EXPECT_EQ(find::byType<detail::RoundIcon>().count(), 1u);
  EXPECT_EQ(tester.getRect(find::byKey(detail::CloseButton::dismissKey())).size(), (Size{32, 32}));
  const auto open = find::byKey(ValueKey<std::string>::make("split-exit-card-open"));
  // The pill is found through its key and read as a widget, so the test can check the fill and the
  // label directly. Its size on screen is measured separately.
  const auto& pill = tester.widget<detail::PillButton>(open);
  EXPECT_TRUE(pill.filledWithGradient());
  EXPECT_EQ(pill.props.label, "open");
  EXPECT_EQ(tester.getRect(open).size(), (Size{180, 44}));
  tester.tap(open);
  // Both buttons are tapped before the counts are compared, so a tap that also reached the other
  // callback would show up as a 2.
  tester.tap(find::byKey(detail::CloseButton::dismissKey()));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dismissed, 1);
  EXPECT_LE(tester.getRect(find::byKey(ValueKey<std::string>::make("split-exit-card"))).width(), 420);
}

TEST_F(SplitExitCardsTest, AViaServiceThatIsNotListedLeavesThePlaceEmptyAndACompactCardHasNoBody) {
  // The via "77" is looked up in `services` and not found. The sentence is still shown, with
  // nothing between the brackets.
  showWithTexts(SplitExitDownCard::create({.exits = {berlin}, .services = {entry, berlin}, .onOpen = [] {}}));
  EXPECT_TRUE(shows("rules via []"));
  // Compact drops the body but keeps the title and both buttons. Neither callback is passed here,
  // and the buttons must be drawn all the same.
  showWithTexts(SplitExitDownCard::create({.compact = true, .exits = {berlin}, .services = {entry, berlin}}));
  EXPECT_FALSE(shows("rules via []"));
  EXPECT_TRUE(shows("down: Berlin"));
  EXPECT_EQ(find::byKey(detail::CloseButton::dismissKey()).count(), 1u);
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("split-exit-card-open")).count(), 1u);
}

TEST_F(SplitExitCardsTest, TwoExitsAreNamedTogetherAndEachReportedOnce) {
  showWithTexts(SplitExitDownCard::create({.exits = {paris, berlin}, .services = {entry, paris, berlin}}));
  EXPECT_TRUE(shows("many down: Paris, Berlin"));
  // The reporting wrapper of an exit carries the service id in its key, so the two wrappers can be
  // found separately. They are nested around the one card, with that of Berlin, the second exit,
  // outside that of Paris.
  const auto outer = find::byKey(ValueKey<std::string>::make("split_exit_unavailable-12"));
  const auto inner = find::byKey(ValueKey<std::string>::make("split_exit_unavailable-11"));
  ASSERT_EQ(outer.count(), 1u);
  ASSERT_EQ(inner.count(), 1u);
  EXPECT_EQ(find::descendant(outer, inner).count(), 1u) << "the first exit innermost";
  tester.pump();
  ASSERT_EQ(reports.notices.size(), 2u);
  for (const NoticeReport& n : reports.notices) {
    EXPECT_EQ(n.reason, "split_exit_unavailable");
    EXPECT_EQ(n.severity, "warning");
    EXPECT_EQ(n.presentation, "banner");
  }
  // Sets are compared because the test doesn't depend on which wrapper reports first. The size was
  // asserted above, so both indexes exist.
  std::set<std::string> ids{*reports.notices[0].serviceId, *reports.notices[1].serviceId};
  EXPECT_EQ(ids, (std::set<std::string>{"11", "12"}));
  // Paris reports its entry "10" because it has no via, and Berlin reports "77" even though no
  // such service is listed: the identity is the id and needs no lookup.
  std::set<std::string> identities{reports.notices[0].identity, reports.notices[1].identity};
  EXPECT_EQ(identities, (std::set<std::string>{"10", "77"})) << "the via of each status";
}

TEST_F(SplitExitCardsTest, TheStripIsOneTapTargetWithItsOwnCloseButton) {
  int tapped = 0;
  int dismissed = 0;
  showWithTexts(SplitExitStrip::create(
      {.exits = {paris, berlin}, .onTap = [&] { ++tapped; }, .onDismiss = [&] { ++dismissed; }}));
  EXPECT_TRUE(shows("many down: Paris, Berlin"));
  EXPECT_EQ(tester.getRect(find::byKey(detail::CloseButton::dismissKey())).size(), (Size{28, 28}));
  // The word "open" is text inside the strip. Tapping it must run onTap, since the whole strip is
  // the target.
  tester.tap(find::text("open"));
  EXPECT_EQ(tapped, 1);
  // The close button lies inside the strip's tap area, so its tap has to be kept from the strip.
  // That is what the second check of `tapped` proves.
  tester.tap(find::byKey(detail::CloseButton::dismissKey()));
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(tapped, 1) << "the close button is not the strip's tap";
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("split_exit_unavailable-11")).count(), 1u);
}

TEST_F(SplitExitCardsTest, TheRulesBannerOpensTheExitOfTheTappedRow) {
  // Ids are collected in the order of the taps, which shows both which exit a row hands back and
  // that a tap hands back one exit.
  std::vector<std::string> opened;
  showWithTexts(SplitExitRulesBanner::create({.exits = {paris, berlin},
                                              .services = {entry, paris, berlin},
                                              .onOpen = [&](const ActiveServicePtr& s) { opened.push_back(s->id()); }}));
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("split-exit-rules-banner")).count(), 1u);
  EXPECT_TRUE(shows("Paris down, via Amsterdam"));
  EXPECT_TRUE(shows("Berlin down, via ")) << "the via service is not listed";
  // The lower row is tapped first. A banner that passed on the exits in list order, or the first
  // one each time, would not give "12", "11".
  tester.tap(find::byKey(SplitExitRulesBanner::openKey("12")));
  tester.tap(find::byKey(SplitExitRulesBanner::openKey("11")));
  EXPECT_EQ(opened, (std::vector<std::string>{"12", "11"}));
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("split_exit_unavailable_rules-12")).count(), 1u);
}

// From the name "a" come the title "a title", the text "a text", the button label "a" and the key
// "step-a". Passing nullptr gives a step without an action.
SplitExitStep step(const std::string& name, std::function<void()> action) {
  return {.title = name + " title", .text = name + " text", .buttonLabel = name, .onPressed = std::move(action),
          .elementKey = "step-" + name};
}

// Covers what depends on a step's position. The first row has the accent circle and the primary
// pill, the rows before the last have a connector, and the number counts from 1.
TEST_F(SplitExitCardsTest, OnlyTheFirstStepIsEmphasisedAndOnlyTheLastHasNoConnector) {
  int pressed = 0;
  showWithTexts(SplitExitStatusPanel::create({.placeName = "Amsterdam",
                                              .serviceId = "11",
                                              .othersExit = true,
                                              .steps = {step("a", [&] { ++pressed; }), step("b", [&] { ++pressed; }),
                                                        step("c", nullptr)}}),
                420);
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("split-exit-panel")).count(), 1u);
  EXPECT_TRUE(shows("others Amsterdam"));
  // The text supplied is "what you can do", so the panel itself puts the heading into capitals.
  EXPECT_TRUE(shows("WHAT YOU CAN DO"));
  const auto rows = find::byType<detail::StepRow>();
  ASSERT_EQ(rows.count(), 3u);
  // `n` is the number shown, while rows.at() counts from zero. The button key follows from it too:
  // n = 3 gives 'a' + 2, so "step-c".
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const auto& row = tester.widget<detail::StepRow>(rows.at(n - 1));
    EXPECT_EQ(row.props.number, n);
    EXPECT_EQ(row.circleFill(), n == 1 ? KorvelPalette::accent : KorvelPalette::darkSurface);
    EXPECT_EQ(find::byKey(detail::StepRow::connectorKey(n)).count(), n == 3 ? 0u : 1u);
    const auto& pill = tester.widget<detail::PillButton>(find::byKey(ValueKey<std::string>::make(
        std::string("step-") + static_cast<char>('a' + n - 1))));
    // Step "c" has no action and isn't first. Its pill is therefore secondary and disabled, which
    // the tap further down relies on.
    EXPECT_EQ(pill.props.primary, n == 1);
    EXPECT_EQ(pill.props.height, 38);
  }
  // The connector runs from below its circle down to the next row.
  const Rect circle1 = tester.getRect(find::byKey(detail::StepRow::circleKey(1)));
  const Rect line1 = tester.getRect(find::byKey(detail::StepRow::connectorKey(1)));
  const Rect circle2 = tester.getRect(find::byKey(detail::StepRow::circleKey(2)));
  // The line keeps 3 clear of both circles. As it ends just above the second circle, it has to
  // stretch over the whole height of its row, however tall the text makes it.
  EXPECT_DOUBLE_EQ(line1.top, circle1.bottom + 3);
  EXPECT_DOUBLE_EQ(line1.bottom, circle2.top - 3);
  EXPECT_DOUBLE_EQ(line1.width(), 2);
  // The step without an action is tapped before step "b", so the 0 can't be mistaken for a count
  // left by another button.
  tester.tap(find::byKey(ValueKey<std::string>::make("step-c")));
  EXPECT_EQ(pressed, 0) << "a step without an action is drawn disabled";
  tester.tap(find::byKey(ValueKey<std::string>::make("step-b")));
  EXPECT_EQ(pressed, 1);
  tester.pump();
  // The panel reports once as a whole, not once per step. Its identity is the place name, unlike
  // the card, which reports the id of the via.
  ASSERT_EQ(reports.notices.size(), 1u);
  EXPECT_EQ(reports.notices[0].reason, "split_exit_unavailable_panel");
  EXPECT_EQ(reports.notices[0].identity, "Amsterdam");
  EXPECT_EQ(reports.notices[0].serviceId, "11");
}

// A single step is first and last at once, so it gets the emphasis of the first and, like the
// last, no connector. othersExit is left at its default, which selects the plain "body" text.
TEST_F(SplitExitCardsTest, APanelWithOneStepHasOneEmphasisedRowWithoutConnector) {
  showWithTexts(SplitExitStatusPanel::create({.placeName = "Amsterdam", .serviceId = "11", .steps = {step("a", [] {})}}),
                420);
  EXPECT_TRUE(shows("body Amsterdam"));
  ASSERT_EQ(find::byType<detail::StepRow>().count(), 1u);
  const auto& row = tester.widget<detail::StepRow>(find::byType<detail::StepRow>());
  EXPECT_TRUE(row.props.isLast);
  EXPECT_EQ(row.circleFill(), KorvelPalette::accent);
  EXPECT_EQ(find::byKey(detail::StepRow::connectorKey(1)).count(), 0u);
  EXPECT_TRUE(tester.widget<detail::PillButton>(find::byKey(ValueKey<std::string>::make("step-a"))).filledWithGradient());
  // The last row keeps 8 below its button.
  const Rect button = tester.getRect(find::byKey(ValueKey<std::string>::make("step-a")));
  EXPECT_DOUBLE_EQ(tester.getRect(find::byType<detail::StepRow>()).bottom - button.bottom, 8);
}

}  // namespace
}  // namespace korvel::app
