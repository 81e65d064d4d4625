#include "platform/toolkit/ui/widgets/scroll/scroll_position.h"

#include <algorithm>
#include <cmath>

namespace korvel::toolkit::ui {

ScrollPosition::ScrollPosition(ScrollContext& context, std::shared_ptr<const ScrollPhysics> physics,
                               double initialPixels)
    : _context(context),
      _physics(physics ? std::move(physics) : std::make_shared<ClampingScrollPhysics>()),
      _pixels(initialPixels) {}

ScrollPosition::~ScrollPosition() { dispose(); }

void ScrollPosition::dispose() {
  if (_disposed) return;
  _disposed = true;
  ++_run;
  if (_controller) _controller->dispose();
}

void ScrollPosition::setPhysics(std::shared_ptr<const ScrollPhysics> physics) {
  if (physics) _physics = std::move(physics);
}

ScrollMetrics ScrollPosition::metrics() const {
  return {.pixels = _pixels,
          .minScrollExtent = _min,
          .maxScrollExtent = _max,
          .viewportDimension = _viewport,
          .axisDirection = _context.axisDirection()};
}

bool ScrollPosition::applyViewportDimension(double viewportDimension) {
  _viewport = viewportDimension;
  return true;
}

bool ScrollPosition::applyContentDimensions(double minScrollExtent, double maxScrollExtent) {
  _min = minScrollExtent;
  _max = std::max(minScrollExtent, maxScrollExtent);
  _hasContentDimensions = true;
  // A drag or a fling handles the range itself on its next move; a resting position is
  // pulled back in (the content shrank, or it was jumped before the first layout).
  if (_activity == Activity::idle || _activity == Activity::animating) {
    const double clamped = std::clamp(_pixels, _min, _max);
    if (clamped != _pixels) {
      _pixels = clamped;
      notifyListeners();
      return false;
    }
  }
  return true;
}

void ScrollPosition::dispatch(ScrollNotification& notification) {
  if (_disposed) return;
  BuildContext* context = _context.notificationContext();
  if (context == nullptr) return;
  notification.context = context;
  notification.dispatch(*context);
}

void ScrollPosition::forcePixels(double value, const std::optional<DragUpdateDetails>& details) {
  const double delta = value - _pixels;
  if (delta == 0) return;
  _pixels = value;
  notifyListeners();
  ScrollUpdateNotification update(metrics(), nullptr, delta);
  update.dragDetails = details;
  dispatch(update);
}

double ScrollPosition::setPixels(double value, const std::optional<DragUpdateDetails>& details) {
  if (value == _pixels) return 0.0;
  if (!_hasContentDimensions) {
    // Nothing to clamp against yet: layout brings it into range.
    _pixels = value;
    notifyListeners();
    return 0.0;
  }
  const double overscroll = _physics->applyBoundaryConditions(metrics(), value);
  forcePixels(value - overscroll, details);
  if (overscroll != 0.0) {
    const double velocity =
        _activity == Activity::ballistic && _controller ? _controller->velocity() : 0.0;
    OverscrollNotification notification(metrics(), nullptr, overscroll, velocity);
    dispatch(notification);
  }
  return overscroll;
}

void ScrollPosition::beginActivity(Activity activity, const std::optional<DragStartDetails>& details) {
  const bool wasIdle = _activity == Activity::idle;
  _activity = activity;
  if (wasIdle) {
    ScrollStartNotification start(metrics(), nullptr);
    start.dragDetails = details;
    dispatch(start);
  }
}

void ScrollPosition::goIdle(const std::optional<DragEndDetails>& details) {
  ++_run;
  if (_controller && _controller->isAnimating()) _controller->stop();
  const Activity previous = _activity;
  _activity = Activity::idle;
  if (previous == Activity::idle) return;
  sendUserDirection(ScrollDirection::idle);
  ScrollEndNotification end(metrics(), nullptr);
  end.dragDetails = details ? details : _dragEnd;
  _dragEnd.reset();
  dispatch(end);
}

void ScrollPosition::sendUserDirection(ScrollDirection direction) {
  if (direction == _userDirection) return;
  _userDirection = direction;
  UserScrollNotification notification(metrics(), nullptr, direction);
  dispatch(notification);
}

void ScrollPosition::jumpTo(double value) {
  goIdle();
  if (!_hasContentDimensions) {
    setPixels(value);
    return;
  }
  const double target = std::clamp(value, _min, _max);
  if (target == _pixels) return;
  ScrollStartNotification start(metrics(), nullptr);
  dispatch(start);
  forcePixels(target);
  ScrollEndNotification end(metrics(), nullptr);
  dispatch(end);
}

AnimationController& ScrollPosition::controller() {
  if (!_controller) {
    _controller = std::make_shared<AnimationController>(
        _context.vsync(), AnimationControllerOptions{.value = _pixels,
                                                     .lowerBound = -AnimationController::kUnbounded,
                                                     .upperBound = AnimationController::kUnbounded,
                                                     .debugLabel = "ScrollPosition"});
    _controller->addListener([this] { onControllerTick(); });
  }
  return *_controller;
}

void ScrollPosition::onControllerTick() {
  if (_activity != Activity::ballistic && _activity != Activity::animating) return;
  const double overscroll = setPixels(_controller->value());
  // A fling that reaches an end stops there instead of pressing against it.
  if (overscroll != 0.0 && _activity == Activity::ballistic) goIdle();
}

void ScrollPosition::finishRun(std::uint64_t run) {
  if (run == _run && (_activity == Activity::ballistic || _activity == Activity::animating)) goIdle();
}

async::Future<void> ScrollPosition::animateTo(double value, Duration duration, CurvePtr curve) {
  if (_disposed) return async::makeReadyFuture();
  const double target = _hasContentDimensions ? std::clamp(value, _min, _max) : value;
  if (!_hasContentDimensions || duration <= Duration::zero() || target == _pixels) {
    jumpTo(target);
    return async::makeReadyFuture();
  }
  if (_activity == Activity::dragging) goIdle();
  beginActivity(Activity::animating);
  const std::uint64_t run = ++_run;
  AnimationController& c = controller();
  c.setValue(_pixels);
  async::Future<void> done = c.animateTo(target, duration, std::move(curve));
  std::weak_ptr<ScrollPosition> weak = weak_from_this();
  done.onComplete([weak, run](const async::Future<void>&) {
    if (auto self = weak.lock()) self->finishRun(run);
  });
  return done;
}

void ScrollPosition::runSimulation(std::shared_ptr<const Simulation> simulation) {
  const std::uint64_t run = ++_run;
  AnimationController& c = controller();
  c.setValue(_pixels);
  async::Future<void> done = c.animateWith(std::move(simulation));
  std::weak_ptr<ScrollPosition> weak = weak_from_this();
  done.onComplete([weak, run](const async::Future<void>&) {
    if (auto self = weak.lock()) self->finishRun(run);
  });
}

void ScrollPosition::beginDrag(const DragStartDetails& details) {
  ++_run;
  if (_controller && _controller->isAnimating()) _controller->stop();
  beginActivity(Activity::dragging, details);
}

void ScrollPosition::applyUserOffset(double delta, const std::optional<DragUpdateDetails>& details) {
  if (delta == 0.0 || !_physics->shouldAcceptUserOffset(metrics())) return;
  sendUserDirection(delta > 0 ? ScrollDirection::forward : ScrollDirection::reverse);
  setPixels(_pixels + _physics->applyPhysicsToUserOffset(metrics(), delta), details);
}

void ScrollPosition::endDrag(double velocity, const std::optional<DragEndDetails>& details) {
  if (_activity != Activity::dragging) return;
  _dragEnd = details;
  goBallistic(velocity);
}

void ScrollPosition::goBallistic(double velocity) {
  if (_disposed) return;
  auto simulation = _physics->createBallisticSimulation(metrics(), velocity);
  if (!simulation) {
    goIdle();
    return;
  }
  beginActivity(Activity::ballistic);
  runSimulation(std::move(simulation));
}

}  // namespace korvel::toolkit::ui
