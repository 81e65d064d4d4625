// The small speed-limit views: the note's key and text, and the recreate hint, which is a
// tappable link only when it has an action.

#include <gtest/gtest.h>

#include "app/widgets/sharing/speed_limit_views.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

// Pumps one view at a time with the texts it needs; no shared limits are involved, so there is
// nothing to reset between tests.
class SpeedLimitViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { text_testing::ensureGuiApplication(); }

  // Replaces whatever was shown before, which lets one test go through several views in turn.
  void show(WidgetPtr view) {
    tester.pumpWidget(Localizations::create(
        {.localizations = widget_testing::texts({{"speed_limit_draxo_only", "Draxo only"},
                                                 {"speed_limit_recreate_hint", "Recreate it"}}),
         .child = Center::create({.child = std::move(view)})}));
    tester.pumpAndSettle();
  }

  static Finder link() { return find::byKey(ValueKey<std::string>::make(SpeedLimitRecreateHint::kLinkKey)); }

  WidgetTester tester;
  // Needs the tester's executor, so it must stay declared below tester.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

// The badge shows the text it is handed, while the note looks its own up: "Draxo only" comes from
// the table in show.
TEST_F(SpeedLimitViewsTest, TheBadgeAndTheNoteShowTheirTexts) {
  show(SpeedLimitBadge::create({.text = "8 Mbit/s"}));
  EXPECT_EQ(find::text("8 Mbit/s").count(), 1u);
  show(SpeedLimitDraxoNote::create({}));
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make(SpeedLimitDraxoNote::kKey)).count(), 1u);
  EXPECT_EQ(find::text("Draxo only").count(), 1u);
}

TEST_F(SpeedLimitViewsTest, TheRecreateHintIsALinkOnlyWithAnAction) {
  show(SpeedLimitRecreateHint::create({}));
  EXPECT_EQ(find::text("Recreate it").count(), 1u);
  EXPECT_EQ(link().count(), 0u) << "plain text without an action";

  // Captured by reference, so it must be declared before the view and live until the tap has been
  // handled.
  int taps = 0;
  show(SpeedLimitRecreateHint::create({.onTap = [&taps] { ++taps; }}));
  // An assertion that stops the test, since a tap means nothing without the link.
  ASSERT_EQ(link().count(), 1u);
  // Taps the text, while the key and the action sit on the wrappers around the row, so the tap has
  // to reach the enclosing pressable.
  tester.tap(find::text("Recreate it"));
  tester.pumpAndSettle();
  EXPECT_EQ(taps, 1) << "the whole row is tappable";
}

}  // namespace
}  // namespace korvel::app
