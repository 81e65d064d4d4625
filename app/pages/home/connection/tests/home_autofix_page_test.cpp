// The trouble-shooter's page opened from the home page's card: the card's fix pushes "Autofix
// Page" with a controller of the selected service, the location label and the two routines
// the page hands on, and the opening completes when the page closes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/autofix/card/autofix_card.h"
#include "app/features/autofix/page/autofix_page.h"
#include "app/pages/home/connection/tests/home_health_world.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
namespace find = toolkit::ui::find;
namespace ui = toolkit::ui;

class HomeAutofixPageTest : public HomeHealthWorld {};

TEST_F(HomeAutofixPageTest, TheCardsFixPushesTheTroubleShootersPage) {
  openHealthPage();
  // The recorded timeout gives the card its reason to appear; "svc-1" has to be the selected
  // service's id.
  AutofixTrigger::recordConnect("wireguard", ConnectResult{ConnectResultReason::timeout, std::string("no answer")},
                                "svc-1");
  // Draws the card, so that its fix button can be found below.
  tester.pump();
  ASSERT_TRUE(find::byKey(ui::ValueKey<std::string>::make(AutofixCard::kFixKey)).exists());
  tester.tap(find::byKey(ui::ValueKey<std::string>::make(AutofixCard::kFixKey)));
  tester.pump(1s);

  ui::NavigatorState* navigator = navKey->currentState<ui::NavigatorState>();
  ASSERT_NE(navigator, nullptr);
  EXPECT_EQ(navigator->currentRoute()->settings().name, AutofixPage::kRouteName);
  ASSERT_TRUE(find::byType<AutofixPage>().exists());
  const AutofixPageProps& props = tester.widget<AutofixPage>(find::byType<AutofixPage>()).props;
  ASSERT_TRUE(props.controller);
  EXPECT_EQ(props.controller->serviceId(), "svc-1");
  // Nothing here calls start() on the controller, so a phase other than idle can only come from
  // opening the page.
  EXPECT_NE(props.controller->phase(), AutofixPhase::idle) << "the page started the check";
  EXPECT_TRUE(props.askAssistant);
  EXPECT_TRUE(props.openConnectionCheck);
  // A copy, since props refers into the page's widget, which closing the page removes; the copy
  // keeps the controller alive to be asked whether it was disposed.
  const AutofixControllerPtr controller = props.controller;

  // Back closes the page and disposes of its controller.
  tester.tap(find::byKey(ui::ValueKey<std::string>::make(AutofixPage::kBackKey)));
  tester.pump(1s);
  EXPECT_FALSE(find::byType<AutofixPage>().exists());
  EXPECT_TRUE(controller->disposed());
}

// Covers both halves of the rule: an opening under way blocks a second one, and closing the page
// lifts that block.
TEST_F(HomeAutofixPageTest, ADoublePressOpensOnePageAndItOpensAgainOnceClosed) {
  openHealthPage();
  AutofixTrigger::recordConnect("wireguard", ConnectResult{ConnectResultReason::timeout, std::string("no answer")},
                                "svc-1");
  tester.pump();
  const auto fix = find::byKey(ui::ValueKey<std::string>::make(AutofixCard::kFixKey));
  ASSERT_TRUE(fix.exists());
  tester.tap(fix);
  // No pump between the taps, so the second comes before the first one's page has had time to
  // open.
  tester.tap(fix);
  tester.pump(1s);
  // Counts the pages because two stacked ones would also pass exists().
  EXPECT_EQ(find::byType<AutofixPage>().count(), 1u);

  tester.tap(find::byKey(ui::ValueKey<std::string>::make(AutofixPage::kBackKey)));
  tester.pump(1s);
  // Must hold before the third tap: were the first page still open, the final count of 1 would
  // prove nothing about opening again.
  ASSERT_FALSE(find::byType<AutofixPage>().exists());
  ASSERT_TRUE(fix.exists());
  tester.tap(fix);
  tester.pump(1s);
  EXPECT_EQ(find::byType<AutofixPage>().count(), 1u) << "a closed page leaves the way open";
}

}  // namespace
}  // namespace korvel::app::testing
