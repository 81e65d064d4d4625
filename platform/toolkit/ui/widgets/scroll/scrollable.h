#pragma once

// Scrollable: turns drags along an axis into moves of a ScrollPosition and shows the
// content through a viewport the caller builds around that position.
//
//   Scrollable::create({
//       .axisDirection = AxisDirection::down,
//       .controller = controller,                       // optional: one of its own otherwise
//       .viewportBuilder = [child](BuildContext&, std::shared_ptr<ViewportOffset> offset) {
//         return SingleChildViewport::create({.offset = offset, .child = child});
//       }});
//   ScrollableState* s = Scrollable::of(context);       // the nearest one above
//
// Finger moves of `delta` along the axis change pixels by -delta (up, left: +delta); on
// release the position coasts with the drag's velocity (a fling) under its physics. The
// velocity is measured on the pointer's view positions, not on positions local to the
// content: content that moves with the finger (a sheet growing under it) would otherwise
// distort it. The
// whole viewport takes the drag, empty parts too. A mouse wheel turn moves it by the
// wheel's delta (jumping), unless it is already at that end. A Scrollable nested inside another
// wins the drags that start on it (the inner one is hit first). Each Scrollable is a
// boundary for scroll notification depth. SingleChildScrollView and ListView build one.

#include <functional>
#include <memory>

#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/gestures/recognizers/velocity_tracker.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::toolkit::ui {

class ScrollableState;

struct ScrollableProps {
  KeyRef key;
  AxisDirection axisDirection = AxisDirection::down;
  std::shared_ptr<ScrollController> controller;
  // Clamping by default.
  std::shared_ptr<const ScrollPhysics> physics;
  std::function<WidgetPtr(BuildContext& context, std::shared_ptr<ViewportOffset> offset)> viewportBuilder;
};

class Scrollable final : public PropsWidget<Scrollable, StatefulWidget, ScrollableProps>,
                         public ScrollNotificationBoundary {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
  // The nearest Scrollable's state above `context`; null when there is none.
  static ScrollableState* of(const BuildContext& context);
};

class ScrollableState final : public TickerProviderState<Scrollable>, public ScrollContext {
 public:
  ScrollPosition& position() const { return *_position; }
  const std::shared_ptr<ScrollController>& controller() const { return _controller; }

  // ---- ScrollContext ----
  TickerProvider& vsync() override { return *this; }
  BuildContext* notificationContext() override { return mounted() ? &context() : nullptr; }
  AxisDirection axisDirection() const override { return widget().props.axisDirection; }

  void initState() override;
  void didUpdateWidget(const Scrollable& oldWidget) override;
  void dispose() override;
  WidgetPtr build(BuildContext& context) override;

 private:
  // +1 when finger moves towards the axis' start increase pixels (down, right), else -1.
  double pixelSign() const;
  // The release velocity along the axis in pixels per second (0: no fling), from the
  // pointer's positions in view coordinates.
  double releaseVelocity() const;
  void attachPosition(const ScrollPosition* oldPosition);
  void detachPosition();

  std::shared_ptr<ScrollController> _controller;
  std::shared_ptr<ScrollController> _ownController;
  std::shared_ptr<ScrollPosition> _position;
  VelocityTracker _tracker;
  time::MonoTime _lastMove{};
};

}  // namespace korvel::toolkit::ui
