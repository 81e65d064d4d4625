// The store-review prompt's moment check as the mounted home page installs it: true only
// while the page is in front (its route on top, the app resumed) and offers no trial; gone
// with the page, and left alone when another page installed its own.

#include <gtest/gtest.h>

#include "app/pages/home/state/tests/home_page_harness.h"
#include "app/services/store/review/store_review.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

class HomeStoreReviewMomentTest : public testing::HomePageHarness {
 protected:
  void TearDown() override { StoreReview::momentCheck = nullptr; }
  static bool moment() { return StoreReview::momentCheck && StoreReview::momentCheck(); }
  ui::NavigatorState& navigator() { return *navKey->currentState<ui::NavigatorState>(); }
};

TEST_F(HomeStoreReviewMomentTest, TheMomentHoldsOnlyWhileTheHomeIsInFrontWithoutATrialOffer) {
  signIn("owner-1");
  mount(false);
  tester.pump();
  ASSERT_TRUE(StoreReview::momentCheck) << "installed by the mounted page";
  EXPECT_TRUE(moment());

  state()._free._trialOffer = TrialOffer{};
  EXPECT_FALSE(moment()) << "a trial offer is shown";
  state()._free._trialOffer.reset();

  for (ui::AppLifecycleState away : {ui::AppLifecycleState::inactive, ui::AppLifecycleState::hidden}) {
    tester.binding().handleAppLifecycleStateChanged(away);
    EXPECT_FALSE(moment()) << "the app is not resumed";
    tester.binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::resumed);
    tester.pump();
  }
  EXPECT_TRUE(moment());

  navigator().push(ui::PageRoute::make({.builder = [](ui::BuildContext&) { return ui::SizedBox::expand(); }})).ignore();
  tester.pump(std::chrono::seconds(1));
  EXPECT_FALSE(moment()) << "another route covers the page";
  navigator().pop();
  tester.pump(std::chrono::seconds(1));
  EXPECT_TRUE(moment());

  tester.pumpWidget(ui::SizedBox::create({}));
  EXPECT_FALSE(StoreReview::momentCheck) << "cleared with the page";
}

TEST_F(HomeStoreReviewMomentTest, AMomentCheckSomebodyElseInstalledIsLeftAlone) {
  mount(false);
  tester.pump();
  StoreReview::momentCheck = [] { return true; };
  tester.pumpWidget(ui::SizedBox::create({}));
  ASSERT_TRUE(StoreReview::momentCheck);
  EXPECT_TRUE(StoreReview::momentCheck());
}

}  // namespace
}  // namespace korvel::app
