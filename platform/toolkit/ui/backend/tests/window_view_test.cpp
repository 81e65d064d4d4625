#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/backend/window_view.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/binding/exit_request.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;

// The window back end with a real binding: frames reach the window, a click reaches a
// detector, closing asks the binding's exit coordinator.
class WindowViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_testing::ensureGui();
    view = std::make_unique<WindowView>(executor, ViewWindowOptions{.size = {200, 100}, .devicePixelRatio = 2.0});
    view->binding().attachRootWidget(Center::create(
        {.child = SizedBox::create({.width = 50,
                                    .height = 50,
                                    .child = GestureDetector::create(
                                        {.onTap = [this] { ++taps; },
                                         .child = ColoredBox::create({.color = Color(0xFF00FF00)})})})}));
    view->window().show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    executor.advance(50ms);
  }

  void click(QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view->window(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view->window(), &release);
    executor.runUntilIdle();
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  std::unique_ptr<WindowView> view;
  int taps = 0;
};

TEST_F(WindowViewTest, FramesArePresentedAtTheWindowsRatio) {
  const QImage& frame = view->window().presentedFrame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.size(), QSize(400, 200));
  EXPECT_EQ(frame.devicePixelRatio(), 2.0);
  EXPECT_EQ(Color(qUnpremultiply(frame.pixel(200, 100))), Color(0xFF00FF00));
  EXPECT_EQ(view->binding().viewData().size, Size(200, 100));
  EXPECT_EQ(&WidgetsBinding::of(*view->binding().rootElement()), &view->binding());
}

TEST_F(WindowViewTest, AClickInTheWindowIsATapInTheTree) {
  click({100, 50});
  EXPECT_EQ(taps, 1);
  click({5, 5});
  EXPECT_EQ(taps, 1);
}

TEST_F(WindowViewTest, ResizingRelaysTheTreeOut) {
  view->window().resize(300, 120);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  executor.advance(50ms);
  EXPECT_EQ(view->binding().viewData().size, Size(300, 120));
  EXPECT_EQ(view->window().presentedFrame().size(), QSize(600, 240));
}

TEST_F(WindowViewTest, CloseAsksTheExitCoordinator) {
  auto& exits = view->binding().service<AppExitCoordinator>();
  bool allow = false;
  exits.addHook([&] { return async::makeReadyFuture(allow ? AppExitResponse::exit : AppExitResponse::cancel); });
  view->window().close();
  executor.runUntilIdle();
  EXPECT_FALSE(view->window().isClosed());
  allow = true;
  view->window().close();
  executor.runUntilIdle();
  EXPECT_TRUE(view->window().isClosed());
  EXPECT_EQ(view->binding().lifecycleState(), AppLifecycleState::detached);
}

}  // namespace
}  // namespace korvel::toolkit::ui
