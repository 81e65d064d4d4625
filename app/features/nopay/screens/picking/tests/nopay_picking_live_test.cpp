// The picking page over the live engine while its controller picks: a confirmed stop
// cancels the pick through the engine's controller, so the start ends as cancelled; a
// declined one leaves the pick running.

#include <gtest/gtest.h>

#include <memory>

#include "app/features/nopay/engine/engine/tests/running_engine_world.h"
#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/screens/picking/nopay_picking_page.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using Page = NopayPickingPage;

class NopayPickingLiveTest : public engine_testing::RunningEngineTest {
 protected:
  // A start whose pick waits until it is cancelled.
  async::Future<NopayStartResult> startPicking() {
    api->starts.value(startAnswer());
    api->stops.never();
    picker->hold();
    async::Future<NopayStartResult> started = engine->start("att-1", false);
    executor.runUntilIdle();
    EXPECT_EQ(engine->view().stage, NopayHomeStage::picking) << nameOf(engine->view().stage);
    return started;
  }
};

TEST_F(NopayPickingLiveTest, AConfirmedStopCancelsThePickAndTheStartEndsCancelled) {
  async::Future<NopayStartResult> started = startPicking();
  toolkit::ui::WidgetTester tester{toolkit::ui::WidgetTesterOptions{.size = {400, 720}}};
  nopay_sheet_testing::SheetFixture f(tester, screen_testing::shippedTexts("en"));
  f.showHome();
  std::shared_ptr<toolkit::ui::PageRoute> route = showNopayPickingPage(f.home(), engine);
  f.settle();

  f.tapKey(Page::kStopKey);
  f.tapKey(NopayDialogs::kCancelKey);
  executor.runUntilIdle();
  f.settle();
  EXPECT_EQ(picker->cancels, 0);
  EXPECT_FALSE(started.isReady());
  EXPECT_TRUE(route->isActive());

  f.tapKey(Page::kStopKey);
  f.tapKey(NopayDialogs::kStopPickConfirmKey);
  // The page's stop goes on where the engine's world runs its tasks.
  executor.runUntilIdle();
  f.settle();
  EXPECT_EQ(picker->cancels, 1);
  EXPECT_FALSE(route->isActive());
  EXPECT_EQ(await(started).kind, NopayStartResultKind::cancelled);
  EXPECT_TRUE(loggedWith(R"(nopay_tap {"target":"stop"})")) << ::testing::PrintToString(logged);
}

}  // namespace
}  // namespace korvel::app
