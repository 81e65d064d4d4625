#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_extent.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/ui/animation/simulation/clamped_simulation.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/animation/simulation/friction_simulation.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_constants.h"

namespace korvel::toolkit::ui {
namespace {

// Friction of a sheet coasting without snapping (as a scroll fling).
constexpr double kSheetFrictionDrag = 0.135;

SheetExtentSettings normalized(SheetExtentSettings s) {
  s.minSize = std::clamp(s.minSize, 0.0, 1.0);
  s.maxSize = std::clamp(s.maxSize, s.minSize, 1.0);
  s.initialSize = std::clamp(s.initialSize, s.minSize, s.maxSize);
  return s;
}

}  // namespace

SheetExtent::SheetExtent(TickerProvider& vsync, SheetExtentSettings settings)
    : _vsync(vsync), _settings(normalized(std::move(settings))), _size(_settings.initialSize) {}

SheetExtent::~SheetExtent() { dispose(); }

void SheetExtent::dispose() {
  if (_controller && !_controller->isDisposed()) _controller->dispose();
}

void SheetExtent::setSettings(SheetExtentSettings settings) {
  _settings = normalized(std::move(settings));
  const double clamped = std::clamp(_size, _settings.minSize, _settings.maxSize);
  if (clamped != _size) update(clamped);
}

std::vector<double> SheetExtent::stops() const {
  std::vector<double> stops{_settings.minSize};
  std::vector<double> inner;
  for (double s : _settings.snapSizes)
    if (s > _settings.minSize && s < _settings.maxSize) inner.push_back(s);
  std::sort(inner.begin(), inner.end());
  for (double s : inner)
    if (s != stops.back()) stops.push_back(s);
  if (_settings.maxSize > stops.back()) stops.push_back(_settings.maxSize);
  return stops;
}

AnimationController& SheetExtent::controller() {
  if (!_controller) {
    _controller = std::make_shared<AnimationController>(
        _vsync, AnimationControllerOptions{.value = _size,
                                           .lowerBound = -AnimationController::kUnbounded,
                                           .upperBound = AnimationController::kUnbounded,
                                           .debugLabel = "SheetExtent"});
    _controller->addListener([this] {
      if (!_syncing) update(std::clamp(_controller->value(), _settings.minSize, _settings.maxSize));
    });
  }
  return *_controller;
}

AnimationController& SheetExtent::syncedController() {
  AnimationController& c = controller();
  _syncing = true;
  c.setValue(_size);
  _syncing = false;
  return c;
}

void SheetExtent::update(double size) {
  if (size == _size) return;
  _size = size;
  _listeners.notify();
}

void SheetExtent::stop() {
  if (_controller && _controller->isAnimating()) _controller->stop();
}

void SheetExtent::setSize(double size) {
  stop();
  update(std::clamp(size, _settings.minSize, _settings.maxSize));
}

double SheetExtent::addPixelDelta(double delta) {
  if (_available <= 0 || delta == 0) return 0.0;
  stop();
  const double before = _size;
  update(std::clamp(_size + delta / _available, _settings.minSize, _settings.maxSize));
  return (_size - before) * _available;
}

double SheetExtent::snapTarget(double velocity) const {
  const std::vector<double> stops = this->stops();
  if (std::abs(velocity) > _settings.snapFlingVelocity) {
    // The next stop in the direction of the fling (a stop within a hair counts as passed).
    constexpr double kEpsilon = 1e-6;
    if (velocity > 0) {
      for (double s : stops)
        if (s > _size + kEpsilon) return s;
      return stops.back();
    }
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
      if (*it < _size - kEpsilon) return *it;
    return stops.front();
  }
  double best = stops.front();
  for (double s : stops)
    if (std::abs(s - _size) < std::abs(best - _size)) best = s;
  return best;
}

void SheetExtent::settle(double velocity) {
  if (_settings.snap) {
    animateTo(snapTarget(velocity), _settings.snapDuration, Curves::easeOut);
    return;
  }
  if (std::abs(velocity) < kMinFlingVelocity || _available <= 0) return;
  if (_controller && _controller->isDisposed()) return;
  if ((velocity > 0 && isAtMax()) || (velocity < 0 && isAtMin())) return;
  // Coast in size units: the friction motion of the pixels, divided by the height.
  auto friction = std::make_shared<FrictionSimulation>(kSheetFrictionDrag, _size, velocity / _available,
                                                       Tolerance{.velocity = 1.0 / _available});
  auto clamped = std::make_shared<ClampedSimulation>(friction, _settings.minSize, _settings.maxSize);
  AnimationController& c = syncedController();
  c.animateWith(clamped).ignore();
}

async::Future<void> SheetExtent::animateTo(double size, Duration duration, CurvePtr curve) {
  const double target = std::clamp(size, _settings.minSize, _settings.maxSize);
  const bool disposed = _controller && _controller->isDisposed();
  if (disposed || duration <= Duration::zero() || target == _size) {
    setSize(target);
    return async::makeReadyFuture();
  }
  AnimationController& c = syncedController();
  async::Future<void> done = c.animateTo(target, duration, std::move(curve));
  return done;
}

}  // namespace korvel::toolkit::ui
