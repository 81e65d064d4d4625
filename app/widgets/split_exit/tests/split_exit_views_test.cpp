// The split-exit views: the banner of destinations without an exit (its inert grey button,
// its impression per count) and the card parts (the pill's fills and labels, the close
// button, the round icon).

#include <gtest/gtest.h>

#include "app/widgets/home/split/split_exit_down_card.h"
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

class SplitExitViewsTest : public ::testing::Test {
 protected:
  void show(WidgetPtr view) {
    // Without a navigator, so that each show replaces the view.
    tester.pumpWidget(Localizations::create(
        {.localizations = widget_testing::texts({}), .child = Center::create({.child = std::move(view)})}));
    tester.pump();
  }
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

  show(SplitMissingExitBanner::create({.missing = 2, .serviceId = "s1"}));
  EXPECT_EQ(textColour("split_missing_button"), palette::inert);
  EXPECT_FALSE(tester.widget<TextButton>(find::byKey(SplitMissingExitBanner::chooseKey())).enabled());
  tester.tap(find::byKey(SplitMissingExitBanner::chooseKey()));
  EXPECT_EQ(chosen, 1);
}

TEST_F(SplitExitViewsTest, TheBannerReportsAgainWhenTheNumberOfMissingDestinationsChanges) {
  show(SplitMissingExitBanner::create({.missing = 2, .serviceId = "s1"}));
  show(SplitMissingExitBanner::create({.missing = 2, .serviceId = "s1"}));
  show(SplitMissingExitBanner::create({.missing = 3, .serviceId = "s1"}));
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

struct PillCase {
  const char* name;
  bool primary;
  bool action;
  bool gradient;
  Color label;
};

TEST_F(SplitExitViewsTest, ThePillsFillAndLabelFollowPrimaryAndAction) {
  const std::vector<PillCase> cases = {
      {"primary with action", true, true, true, Color(0xFFFFFFFF)},
      {"primary without action", true, false, false, palette::inert},
      {"secondary with action", false, true, false, Color(0xFFFFFFFF)},
      {"secondary without action", false, false, false, palette::inert},
  };
  for (const PillCase& c : cases) {
    SCOPED_TRACE(c.name);
    int pressed = 0;
    show(SizedBox::create({.width = 300,
                           .child = detail::PillButton::create({.label = "Go",
                                                                .onPressed = c.action ? std::function<void()>([&] { ++pressed; })
                                                                                      : nullptr,
                                                                .primary = c.primary,
                                                                .height = 38})}));
    const auto& face = tester.widget<Container>(find::byType<Container>());
    ASSERT_TRUE(face.props.decoration);
    EXPECT_EQ(face.props.decoration->gradient.has_value(), c.gradient);
    if (!c.gradient) {
      EXPECT_EQ(face.props.decoration->color, palette::darkFill);
    }
    EXPECT_EQ(textColour("Go"), c.label);
    const Rect r = tester.getRect(find::byType<Container>());
    EXPECT_DOUBLE_EQ(r.width(), 300);
    EXPECT_DOUBLE_EQ(r.height(), 38);
    tester.tap(find::text("Go"));
    EXPECT_EQ(pressed, c.action ? 1 : 0);
  }
}

TEST_F(SplitExitViewsTest, TheRoundIconAndTheCloseButton) {
  int closed = 0;
  show(Row::create({.mainAxisSize = MainAxisSize::min,
                    .children = {detail::RoundIcon::create({.icon = Icons::error}),
                                 detail::CloseButton::create({.onPressed = [&] { ++closed; }, .size = 28})}}));
  EXPECT_EQ(tester.getRect(find::byType<detail::RoundIcon>()).size(), (Size{40, 40}));
  EXPECT_EQ(tester.getRect(find::byKey(detail::CloseButton::dismissKey())).size(), (Size{28, 28}));
  tester.tap(find::byKey(detail::CloseButton::dismissKey()));
  EXPECT_EQ(closed, 1);
}

TEST_F(SplitExitViewsTest, TheHomeCardOfDownExitsIsBuiltOfTheParts) {
  int opened = 0;
  int dismissed = 0;
  show(SizedBox::create({.width = 380,
                         .child = SplitExitDownCard::create({.places = {"Paris"},
                                                             .onDismiss = [&] { ++dismissed; },
                                                             .onOpen = [&] { ++opened; }})}));
  EXPECT_EQ(find::byType<detail::RoundIcon>().count(), 1u);
  EXPECT_EQ(tester.getRect(find::byKey(detail::CloseButton::dismissKey())).size(), (Size{32, 32}));
  const auto& pill = tester.widget<detail::PillButton>(find::byKey(ValueKey<std::string>::make("split-exit-card-open")));
  EXPECT_TRUE(pill.filledWithGradient());
  EXPECT_EQ(pill.props.label, "split_exit_card_button");
  EXPECT_EQ(pill.props.height, 44);
  tester.tap(find::byKey(ValueKey<std::string>::make("split-exit-card-open")));
  tester.tap(find::byKey(detail::CloseButton::dismissKey()));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace korvel::app
