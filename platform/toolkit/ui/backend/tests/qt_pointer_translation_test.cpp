#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/toolkit/ui/backend/qt_pointer_translation.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"

namespace korvel::toolkit::ui {
namespace {

class PointerTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }

  std::optional<PointerEvent> mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, at, button, buttons, Qt::NoModifier);
    return translator.translate(e, now);
  }

  QtPointerTranslator translator;
  time::MonoTime now{std::chrono::seconds(3)};
};

TEST_F(PointerTranslationTest, AContactFromFirstPressToLastRelease) {
  const auto down = mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->type, PointerEventType::down);
  EXPECT_EQ(down->kind, PointerDeviceKind::mouse);
  EXPECT_EQ(down->buttons, kPrimaryButton);
  EXPECT_EQ(down->position, Offset(10, 20));
  EXPECT_EQ(down->timeStamp, now);
  const PointerId id = down->pointer;

  const auto drag = mouse(QEvent::MouseMove, {15, 30}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(drag->type, PointerEventType::move);
  // A second button while the first is held changes the buttons, not the contact.
  const auto both = mouse(QEvent::MouseButtonPress, {15, 30}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(both->type, PointerEventType::move);
  EXPECT_EQ(both->buttons, kPrimaryButton | kSecondaryButton);
  const auto rightOnly = mouse(QEvent::MouseButtonRelease, {15, 30}, Qt::LeftButton, Qt::RightButton);
  EXPECT_EQ(rightOnly->type, PointerEventType::move);
  EXPECT_EQ(rightOnly->buttons, kSecondaryButton);
  const auto up = mouse(QEvent::MouseButtonRelease, {16, 31}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(up->type, PointerEventType::up);
  EXPECT_EQ(up->pointer, id);

  const auto hover = mouse(QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(hover->type, PointerEventType::hover);
  const auto next = mouse(QEvent::MouseButtonPress, {40, 40}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_NE(next->pointer, id) << "each contact has its own pointer id";
}

TEST_F(PointerTranslationTest, ReleaseWithoutPressAndDoubleClicksAreDropped) {
  EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton, Qt::NoButton));
  mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(mouse(QEvent::MouseButtonDblClick, {1, 1}, Qt::LeftButton, Qt::LeftButton));
}

TEST_F(PointerTranslationTest, CancelEndsAContactInProgressOnly) {
  EXPECT_FALSE(translator.cancel(now));
  mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  const auto cancel = translator.cancel(now);
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->type, PointerEventType::cancel);
  EXPECT_FALSE(translator.inContact());
}

TEST_F(PointerTranslationTest, WheelNotchesAndPixelDeltas) {
  // Turning the wheel away from the user scrolls towards the top.
  QWheelEvent notch({50, 60}, {50, 60}, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  const auto scroll = translator.translateWheel(notch, now);
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->type, PointerEventType::scroll);
  EXPECT_EQ(scroll->scrollDelta, Offset(0, -QtPointerTranslator::kWheelNotchPixels));
  EXPECT_EQ(scroll->position, Offset(50, 60));

  QWheelEvent pad({5, 5}, {5, 5}, QPoint(3, -30), QPoint(0, -90), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
  const auto fine = translator.translateWheel(pad, now);
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->scrollDelta, Offset(-3, 30)) << "a pixel delta is used as is";
  EXPECT_EQ(fine->kind, PointerDeviceKind::trackpad);

  QWheelEvent nothing({5, 5}, {5, 5}, QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd, false);
  EXPECT_FALSE(translator.translateWheel(nothing, now));
}

}  // namespace
}  // namespace korvel::toolkit::ui
