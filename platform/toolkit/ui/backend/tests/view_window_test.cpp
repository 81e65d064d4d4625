#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/backend/view_window.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;

class ViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_testing::ensureGui();
    clock.advance(5s);
    window = std::make_unique<ViewWindow>(executor, ViewWindowOptions{.size = {400, 720}, .devicePixelRatio = 2.0});
    window->onLifecycleStateChanged = [this](AppLifecycleState s) { states.push_back(s); };
    window->onMetricsChanged = [this](const MediaQueryData& d) { metrics.push_back(d); };
    window->onPointerEvent = [this](const PointerEvent& e) { pointers.push_back(e); };
    window->onKeyEvent = [this](const KeyEvent& e) {
      keys.push_back(e);
      return e.logicalKey == LogicalKey::enter;
    };
    window->onClosed = [this] { ++closed; };
  }

  void TearDown() override {
    window.reset();
    executor.runUntilIdle();
  }

  // Lets the offscreen platform deliver what it queued (exposure, geometry).
  static void settleQt() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  void showAndSettle() {
    window->show();
    window->requestActivate();
    settleQt();
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  std::unique_ptr<ViewWindow> window;
  std::vector<AppLifecycleState> states;
  std::vector<MediaQueryData> metrics;
  std::vector<PointerEvent> pointers;
  std::vector<KeyEvent> keys;
  int closed = 0;
};

TEST_F(ViewWindowTest, LogicalSizeRatioAndResize) {
  EXPECT_EQ(window->logicalSize(), Size(400, 720));
  EXPECT_EQ(window->effectiveDevicePixelRatio(), 2.0);
  showAndSettle();
  ASSERT_FALSE(metrics.empty());
  EXPECT_EQ(metrics.back().size, Size(400, 720));
  EXPECT_EQ(metrics.back().devicePixelRatio, 2.0);

  window->resize(300, 500);
  settleQt();
  EXPECT_EQ(window->logicalSize(), Size(300, 500));
  EXPECT_EQ(metrics.back().size, Size(300, 500));

  window->setDevicePixelRatioOverride(1.5);
  EXPECT_EQ(metrics.back().devicePixelRatio, 1.5);
  const auto count = metrics.size();
  window->setDevicePixelRatioOverride(1.5);
  EXPECT_EQ(metrics.size(), count) << "unchanged metrics are not reported again";
}

TEST_F(ViewWindowTest, PresentedFrameIsKept) {
  QImage frame(800, 1440, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(2.0);
  frame.fill(Qt::red);
  window->present(frame);
  EXPECT_EQ(window->presentedFrame().size(), QSize(800, 1440));
  EXPECT_EQ(window->presentedFrame().devicePixelRatio(), 2.0);
}

TEST_F(ViewWindowTest, ADamagedRegionTakesOnlyThosePixelsOfTheNewFrame) {
  QImage first(800, 1440, QImage::Format_ARGB32_Premultiplied);
  first.setDevicePixelRatio(2.0);
  first.fill(Qt::red);
  window->present(first);
  QImage second = first.copy();
  second.fill(Qt::blue);
  window->present(second, QRegion(QRect(10, 20, 30, 40)) + QRegion(QRect(700, 1400, 100, 40)));
  const QImage& shown = window->presentedFrame();
  EXPECT_EQ(shown.pixel(10, 20), QColor(Qt::blue).rgba());
  EXPECT_EQ(shown.pixel(39, 59), QColor(Qt::blue).rgba());
  EXPECT_EQ(shown.pixel(799, 1439), QColor(Qt::blue).rgba());
  EXPECT_EQ(shown.pixel(40, 20), QColor(Qt::red).rgba());
  EXPECT_EQ(shown.pixel(10, 60), QColor(Qt::red).rgba());
  EXPECT_EQ(shown.pixel(400, 700), QColor(Qt::red).rgba());
  // The presenter's own image was not written to.
  EXPECT_EQ(first.pixel(10, 20), QColor(Qt::red).rgba());

  // A frame of another size is taken whole.
  QImage smaller(600, 1000, QImage::Format_ARGB32_Premultiplied);
  smaller.setDevicePixelRatio(2.0);
  smaller.fill(Qt::green);
  window->present(smaller, QRegion(QRect(0, 0, 1, 1)));
  EXPECT_EQ(window->presentedFrame().size(), QSize(600, 1000));
  EXPECT_EQ(window->presentedFrame().pixel(500, 900), QColor(Qt::green).rgba());
}

TEST_F(ViewWindowTest, MouseBecomesPointerEventsOnTheExecutorsClock) {
  showAndSettle();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), QPointF(30, 40), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &press);
  clock.advance(8ms);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(31, 41), QPointF(31, 41), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &release);
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(pointers[0].type, PointerEventType::down);
  EXPECT_EQ(pointers[0].position, Offset(30, 40));
  EXPECT_EQ(pointers[0].timeStamp, clock.now() - 8ms);
  EXPECT_EQ(pointers[1].type, PointerEventType::up);
  EXPECT_EQ(pointers[1].timeStamp, clock.now());
}

TEST_F(ViewWindowTest, KeysGoToTheHandlerAndUnhandledOnesBackToQt) {
  showAndSettle();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QCoreApplication::sendEvent(window.get(), &letter);
  EXPECT_FALSE(letter.isAccepted()) << "nobody took it";
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].logicalKey, LogicalKey::enter);
  EXPECT_EQ(keys[1].character, "b");
}

TEST_F(ViewWindowTest, ClosingReleasesHeldInputAndReportsDetachedLast) {
  showAndSettle();
  QKeyEvent hold(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QCoreApplication::sendEvent(window.get(), &hold);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &press);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(pointers.back().type, PointerEventType::cancel);
  EXPECT_TRUE(keys.back().isUp());
  EXPECT_TRUE(keys.back().synthesized);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), AppLifecycleState::detached);
  EXPECT_EQ(window->lifecycleState(), AppLifecycleState::detached);
  EXPECT_EQ(closed, 1);
}

TEST_F(ViewWindowTest, ExitHookRefusesThenAllowsTheClose) {
  showAndSettle();
  int asked = 0;
  std::optional<async::Completer<AppExitResponse>> answer;
  window->setExitRequestHook([&] {
    ++asked;
    answer.emplace(executor);
    return answer->future();
  });

  EXPECT_FALSE(window->close()) << "the hook is asked first";
  EXPECT_TRUE(window->exitRequestPending());
  EXPECT_FALSE(window->close()) << "one question at a time";
  EXPECT_EQ(asked, 1);
  answer->complete(AppExitResponse::cancel);
  executor.runUntilIdle();
  EXPECT_FALSE(window->isClosed());
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(window->lifecycleState(), AppLifecycleState::detached);
  EXPECT_EQ(closed, 0);

  window->requestClose();
  EXPECT_EQ(asked, 2);
  answer->complete(AppExitResponse::exit);
  executor.runUntilIdle();
  EXPECT_TRUE(window->isClosed());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(states.back(), AppLifecycleState::detached);
  EXPECT_EQ(closed, 1);
}

TEST_F(ViewWindowTest, AFailingExitHookStillLetsTheWindowClose) {
  async::ScopedUnhandledErrorHandler quiet([](std::exception_ptr, const std::string&) {});
  showAndSettle();
  window->setExitRequestHook([&]() -> async::Future<AppExitResponse> { throw std::runtime_error("save failed"); });
  window->close();
  executor.runUntilIdle();
  EXPECT_TRUE(window->isClosed());
}

TEST_F(ViewWindowTest, LifecycleFollowsShowMinimiseAndRestore) {
  EXPECT_EQ(window->lifecycleState(), AppLifecycleState::hidden) << "not shown yet";
  showAndSettle();
  ASSERT_TRUE(window->isExposed());
  const AppLifecycleState shown = window->lifecycleState();
  EXPECT_TRUE(shown == AppLifecycleState::resumed || shown == AppLifecycleState::inactive) << toString(shown);

  states.clear();
  window->setWindowStates(Qt::WindowMinimized);
  settleQt();
  EXPECT_EQ(window->lifecycleState(), AppLifecycleState::hidden);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), AppLifecycleState::hidden);
  if (shown == AppLifecycleState::resumed) {
    EXPECT_EQ(states.front(), AppLifecycleState::inactive);
  }

  window->setWindowStates(Qt::WindowNoState);
  settleQt();
  EXPECT_EQ(window->lifecycleState(), lifecycleStateFor(window->condition()));
  EXPECT_NE(window->lifecycleState(), AppLifecycleState::hidden);

  window->hide();
  settleQt();
  EXPECT_EQ(window->lifecycleState(), AppLifecycleState::hidden);
}

TEST_F(ViewWindowTest, InputMethodReachesTheAttachedClientThroughTheFocusObject) {
  showAndSettle();
  int focusObjectChanges = 0;
  QObject::connect(window.get(), &QWindow::focusObjectChanged, [&](QObject*) { ++focusObjectChanges; });
  EXPECT_EQ(window->focusObject(), window.get());

  auto client = std::make_shared<backend_testing::FakeTextInputClient>();
  client->state = {.text = "hello", .cursor = 5, .anchor = 5};
  window->textInput().attach(client);
  QObject* focus = window->focusObject();
  EXPECT_EQ(focus, &window->textInput());
  EXPECT_EQ(focusObjectChanges, 1);

  QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImCursorRectangle);
  QCoreApplication::sendEvent(focus, &query);
  EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
  EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), "hello");
  EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 5);
  EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRectF(), QRectF(10, 20, 2, 16));

  QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, 1, 1}};
  QInputMethodEvent compose(QString::fromUtf8("ni"), attributes);
  QCoreApplication::sendEvent(focus, &compose);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("你"));
  QCoreApplication::sendEvent(focus, &commit);
  ASSERT_EQ(client->compositions.size(), 2u);
  EXPECT_EQ(client->compositions[0].preeditText, "ni");
  EXPECT_EQ(client->compositions[0].preeditCursor, 1);
  EXPECT_EQ(client->compositions[1].commitText, "你");
  EXPECT_EQ(client->compositions[1].preeditText, "");

  window->textInput().detach(*client);
  EXPECT_EQ(window->focusObject(), window.get());
  EXPECT_EQ(focusObjectChanges, 2);
}

}  // namespace
}  // namespace korvel::toolkit::ui
