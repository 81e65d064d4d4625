#include "platform/toolkit/ui/widgets/scroll/scrollable.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/listener.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

std::shared_ptr<StateBase> Scrollable::createState() const { return std::make_shared<ScrollableState>(); }

ScrollableState* Scrollable::of(const BuildContext& context) {
  return context.findAncestorStateOfType<ScrollableState>();
}

void ScrollableState::initState() {
  TickerProviderState::initState();
  _controller = widget().props.controller;
  if (!_controller) _controller = _ownController = std::make_shared<ScrollController>();
  attachPosition(nullptr);
}

void ScrollableState::attachPosition(const ScrollPosition* oldPosition) {
  _position = _controller->createScrollPosition(*this, widget().props.physics, oldPosition);
  _controller->attach(_position);
}

void ScrollableState::detachPosition() {
  if (!_position) return;
  _controller->detach(*_position);
  _position->dispose();
}

void ScrollableState::didUpdateWidget(const Scrollable& oldWidget) {
  const auto& props = widget().props;
  if (props.controller != oldWidget.props.controller) {
    auto old = _position;
    _controller->detach(*old);
    if (props.controller) {
      _controller = props.controller;
      _ownController.reset();
    } else {
      if (!_ownController) _ownController = std::make_shared<ScrollController>();
      _controller = _ownController;
    }
    // The new position starts where the old one was.
    attachPosition(old.get());
    old->dispose();
  } else if (props.physics != oldWidget.props.physics) {
    _position->setPhysics(props.physics ? props.physics : std::make_shared<ClampingScrollPhysics>());
  }
}

void ScrollableState::dispose() {
  detachPosition();
  TickerProviderState::dispose();
}

double ScrollableState::pixelSign() const {
  const AxisDirection d = widget().props.axisDirection;
  return d == AxisDirection::down || d == AxisDirection::right ? 1.0 : -1.0;
}

double ScrollableState::releaseVelocity() const {
  // The lift-off is now: the recognizer reports the end as the pointer goes up.
  WidgetsBinding* binding = WidgetsBinding::current();
  const time::MonoTime liftOff = binding != nullptr ? binding->executor().clock().now() : _lastMove;
  const auto estimate = _tracker.getVelocityEstimate(liftOff);
  if (!estimate) return 0.0;
  const bool vertical = axisDirectionToAxis(widget().props.axisDirection) == Axis::vertical;
  const double velocity = vertical ? estimate->pixelsPerSecond.dy : estimate->pixelsPerSecond.dx;
  const double distance = vertical ? estimate->offset.dy : estimate->offset.dx;
  const ScrollPhysics& physics = _position->physics();
  if (std::abs(velocity) < physics.minFlingVelocity || std::abs(distance) < physics.minFlingDistance) return 0.0;
  return std::clamp(velocity, -physics.maxFlingVelocity, physics.maxFlingVelocity);
}

WidgetPtr ScrollableState::build(BuildContext& context) {
  const auto& props = widget().props;
  WidgetPtr viewport = props.viewportBuilder ? props.viewportBuilder(context, _position) : nullptr;
  // The callbacks read the position when they fire: it may be replaced by a new controller.
  auto onStart = [this](const DragStartDetails& d) {
    _tracker.reset();
    _tracker.addPosition(d.sourceTimeStamp, d.globalPosition);
    _lastMove = d.sourceTimeStamp;
    _position->beginDrag(d);
  };
  auto onUpdate = [this](const DragUpdateDetails& d) {
    _tracker.addPosition(d.sourceTimeStamp, d.globalPosition);
    _lastMove = d.sourceTimeStamp;
    _position->applyUserOffset(-pixelSign() * d.primaryDelta.value_or(0.0), d);
  };
  auto onEnd = [this](const DragEndDetails& d) { _position->endDrag(-pixelSign() * releaseVelocity(), d); };
  auto onCancel = [this] { _position->cancelDrag(); };
  GestureDetectorProps gestures{.behavior = HitTestBehavior::opaque, .child = std::move(viewport)};
  if (axisDirectionToAxis(props.axisDirection) == Axis::vertical) {
    gestures.onVerticalDragStart = onStart;
    gestures.onVerticalDragUpdate = onUpdate;
    gestures.onVerticalDragEnd = onEnd;
    gestures.onVerticalDragCancel = onCancel;
  } else {
    gestures.onHorizontalDragStart = onStart;
    gestures.onHorizontalDragUpdate = onUpdate;
    gestures.onHorizontalDragEnd = onEnd;
    gestures.onHorizontalDragCancel = onCancel;
  }
  // Wheel turns scroll the innermost scrollable under the pointer that can still move
  // that way; one at its end leaves the turn to the scrollables around it.
  auto onSignal = [this](const PointerEvent& event) {
    if (event.type != PointerEventType::scroll) return;
    const bool vertical = axisDirectionToAxis(widget().props.axisDirection) == Axis::vertical;
    const double delta = pixelSign() * (vertical ? event.scrollDelta.dy : event.scrollDelta.dx);
    const ScrollPosition& p = *_position;
    if (delta == 0 || !p.physics().shouldAcceptUserOffset(p.metrics())) return;
    const double target = std::clamp(p.pixels() + delta, p.minScrollExtent(), p.maxScrollExtent());
    WidgetsBinding* binding = WidgetsBinding::current();
    if (target == p.pixels() || binding == nullptr) return;
    binding->pointers().signalResolver().registerHandler(event, [this](const PointerEvent& e) {
      const bool v = axisDirectionToAxis(widget().props.axisDirection) == Axis::vertical;
      _position->jumpTo(_position->pixels() + pixelSign() * (v ? e.scrollDelta.dy : e.scrollDelta.dx));
    });
  };
  return Listener::create({.onPointerSignal = onSignal,
                           .behavior = HitTestBehavior::opaque,
                           .child = GestureDetector::create(std::move(gestures))});
}

}  // namespace korvel::toolkit::ui
