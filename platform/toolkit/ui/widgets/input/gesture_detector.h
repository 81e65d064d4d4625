#pragma once

// GestureDetector: recognises taps, long presses and drags on its child and calls back.
//
//   GestureDetector::create({.onTap = [&] { toggle(); },
//                            .onVerticalDragUpdate = [&](const DragUpdateDetails& d) { move(*d.primaryDelta); },
//                            .onVerticalDragEnd = [&](const DragEndDetails& d) { snap(d.primaryVelocity.value_or(0));
//                            }, .child = island});
//
// Only the recognizers whose callbacks are given exist; they compete in the gesture arena
// (with each other and with the detectors around and inside), so a tap and a vertical drag
// on one detector are told apart by the movement: a press that moves past the slop is a
// drag and its tap is cancelled (onTapCancel), one held still for 500 ms is a long press.
// Callbacks are read from the current widget when they fire, so a rebuilt detector with
// new callbacks keeps its gestures in progress.
//
// behavior: by default deferToChild when there is a child (presses on transparent parts
// of the child go through), opaque without one (an empty box that catches presses).
//
// Pan callbacks alongside vertical or horizontal ones make no sense (the pan always
// loses or always wins); they are allowed, and the arena decides.

#include <functional>
#include <optional>

#include "platform/toolkit/ui/gestures/recognizers/drag.h"
#include "platform/toolkit/ui/gestures/recognizers/long_press.h"
#include "platform/toolkit/ui/gestures/recognizers/tap.h"
#include "platform/toolkit/ui/rendering/pointer/render_pointer_listener.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

struct GestureDetectorProps {
  KeyRef key;

  std::function<void(const TapDownDetails&)> onTapDown;
  std::function<void(const TapUpDetails&)> onTapUp;
  std::function<void()> onTap;
  std::function<void()> onTapCancel;

  std::function<void()> onLongPress;
  std::function<void(const LongPressStartDetails&)> onLongPressStart;
  std::function<void(const LongPressMoveUpdateDetails&)> onLongPressMoveUpdate;
  std::function<void(const LongPressEndDetails&)> onLongPressEnd;
  std::function<void()> onLongPressUp;
  std::function<void()> onLongPressCancel;

  std::function<void(const DragDownDetails&)> onVerticalDragDown;
  std::function<void(const DragStartDetails&)> onVerticalDragStart;
  std::function<void(const DragUpdateDetails&)> onVerticalDragUpdate;
  std::function<void(const DragEndDetails&)> onVerticalDragEnd;
  std::function<void()> onVerticalDragCancel;

  std::function<void(const DragDownDetails&)> onHorizontalDragDown;
  std::function<void(const DragStartDetails&)> onHorizontalDragStart;
  std::function<void(const DragUpdateDetails&)> onHorizontalDragUpdate;
  std::function<void(const DragEndDetails&)> onHorizontalDragEnd;
  std::function<void()> onHorizontalDragCancel;

  std::function<void(const DragDownDetails&)> onPanDown;
  std::function<void(const DragStartDetails&)> onPanStart;
  std::function<void(const DragUpdateDetails&)> onPanUpdate;
  std::function<void(const DragEndDetails&)> onPanEnd;
  std::function<void()> onPanCancel;

  std::optional<HitTestBehavior> behavior;
  DragStartBehavior dragStartBehavior = DragStartBehavior::start;
  // Only pointers of this kind (a mouse-only gesture) when set.
  std::optional<PointerDeviceKind> supportedKind;
  WidgetPtr child;
};

class GestureDetector final : public PropsWidget<GestureDetector, StatefulWidget, GestureDetectorProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  bool hasTap() const;
  bool hasLongPress() const;
  bool hasVerticalDrag() const;
  bool hasHorizontalDrag() const;
  bool hasPan() const;
};

}  // namespace korvel::toolkit::ui
