#include "platform/toolkit/ui/animation/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/ui/animation/animation_settings.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/foundation/lerp.h"

namespace korvel::toolkit::ui {

namespace {

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// begin -> end over `duration` along a curve; done once the duration has passed.
class InterpolationSimulation final : public Simulation {
 public:
  InterpolationSimulation(double begin, double end, Duration duration, CurvePtr curve)
      : _begin(begin), _end(end), _seconds(seconds(duration)), _curve(std::move(curve)) {}

  double x(double t) const override {
    const double progress = std::clamp(t / _seconds, 0.0, 1.0);
    if (progress == 0.0) return _begin;
    if (progress == 1.0) return _end;
    return lerpDouble(_begin, _end, _curve->transform(progress));
  }
  double dx(double t) const override {
    // A numeric slope: curves have no derivative of their own.
    const double h = 1e-3 * _seconds;
    return (x(t + h) - x(t - h)) / (2 * h);
  }
  bool isDone(double t) const override { return t >= _seconds; }

 private:
  double _begin, _end, _seconds;
  CurvePtr _curve;
};

// Tolerance of flings: settled once within 0.01 of the spring's end (past the bound), so
// the clamped value has reached the bound.
constexpr Tolerance kFlingTolerance{0.01, 1e-3, std::numeric_limits<double>::infinity()};
const SpringDescription kFlingSpring = SpringDescription::withDampingRatio(1.0, 500.0, 1.0);

}  // namespace

// min -> max (and back, when reversing) again and again, starting at a given value.
class AnimationController::Repeating final : public Simulation {
 public:
  Repeating(double initial, double min, double max, bool reverse, bool startReversed, Duration period)
      : _min(min), _max(max), _reverse(reverse), _period(seconds(period)) {
    const double share = max > min ? std::clamp((initial - min) / (max - min), 0.0, 1.0) : 0.0;
    // A reversed start sits in an odd pass, where the value falls from max to min.
    _offset = (reverse && startReversed ? 2.0 - share : share) * _period;
  }

  double x(double t) const override {
    const double passes = (t + _offset) / _period;
    const double within = passes - std::floor(passes);
    return isReversedAt(t) ? lerpDouble(_max, _min, within) : lerpDouble(_min, _max, within);
  }
  double dx(double t) const override { return (_max - _min) / _period * (isReversedAt(t) ? -1.0 : 1.0); }
  bool isDone(double) const override { return false; }

  bool isReversedAt(double t) const {
    if (!_reverse) return false;
    const auto pass = static_cast<long long>(std::floor((t + _offset) / _period));
    return pass % 2 == 1;
  }

 private:
  double _min, _max;
  bool _reverse;
  double _period;
  double _offset;
};

AnimationController::AnimationController(TickerProvider& vsync, AnimationControllerOptions options)
    : _lowerBound(options.lowerBound),
      _upperBound(options.upperBound),
      _behavior(options.behavior),
      _debugLabel(std::move(options.debugLabel)),
      _duration(options.duration),
      _reverseDuration(options.reverseDuration) {
  if (!(_lowerBound <= _upperBound)) throw std::invalid_argument("AnimationController: lowerBound > upperBound");
  _ticker = vsync.createTicker([this](Duration elapsed) { tick(elapsed); }, _debugLabel);
  _value = clampValue(options.value.value_or(_lowerBound));
  if (_value == _lowerBound) {
    _status = AnimationStatus::dismissed;
  } else if (_value == _upperBound) {
    _status = AnimationStatus::completed;
  } else {
    _status = AnimationStatus::forward;
  }
  _lastReportedStatus = _status;
}

AnimationController::~AnimationController() { dispose(); }

bool AnimationController::isAnimating() const { return _ticker && _ticker->isActive(); }

void AnimationController::checkAlive(const char* what) const {
  if (_disposed) throw async::StateError(std::string("AnimationController ") + _debugLabel + ": " + what + " after dispose");
}

Duration AnimationController::requireDuration(const char* what) const {
  if (!_duration) throw async::StateError(std::string("AnimationController ") + _debugLabel + ": " + what + " needs a duration");
  return *_duration;
}

double AnimationController::clampValue(double v) const { return std::clamp(v, _lowerBound, _upperBound); }

bool AnimationController::jumps(AnimationBehavior behavior) const {
  return behavior == AnimationBehavior::normal && animationsDisabled();
}

void AnimationController::setValue(double value) {
  checkAlive("setValue");
  if (std::isnan(value)) throw std::invalid_argument("AnimationController: value is NaN");
  stopInternal();
  _value = clampValue(value);
  if (_value == _lowerBound) {
    _status = AnimationStatus::dismissed;
  } else if (_value == _upperBound) {
    _status = AnimationStatus::completed;
  } else {
    setDirectionalStatus();
  }
  notifyListeners();
  checkStatusChanged();
}

double AnimationController::velocity() const {
  if (!isAnimating() || !_simulation) return 0.0;
  return _simulation->dx(seconds(_lastElapsed));
}

void AnimationController::setDuration(std::optional<Duration> duration) {
  _duration = duration;
  if (_repeating && _repeatOptions && !_repeatOptions->period && duration && *duration > Duration::zero()) {
    // The loop goes on from where it stands at the new pace; its future stays the same.
    startRepeating(*_repeatOptions, *duration);
  }
}

async::Future<void> AnimationController::forward(std::optional<double> from) {
  checkAlive("forward");
  requireDuration("forward");
  _forward = true;
  if (from) setValue(*from);
  return animateToInternal(_upperBound, std::nullopt, nullptr);
}

async::Future<void> AnimationController::reverse(std::optional<double> from) {
  checkAlive("reverse");
  requireDuration("reverse");
  _forward = false;
  if (from) setValue(*from);
  return animateToInternal(_lowerBound, std::nullopt, nullptr);
}

async::Future<void> AnimationController::animateTo(double target, std::optional<Duration> duration, CurvePtr curve) {
  checkAlive("animateTo");
  _forward = true;
  return animateToInternal(target, duration, std::move(curve));
}

async::Future<void> AnimationController::animateBack(double target, std::optional<Duration> duration,
                                                     CurvePtr curve) {
  checkAlive("animateBack");
  _forward = false;
  return animateToInternal(target, duration, std::move(curve));
}

async::Future<void> AnimationController::animateToInternal(double target, std::optional<Duration> duration,
                                                           CurvePtr curve) {
  if (std::isnan(target)) throw std::invalid_argument("AnimationController: target is NaN");
  Duration length;
  if (duration) {
    length = *duration;
  } else {
    const double range = _upperBound - _lowerBound;
    const double share = std::isfinite(range) && range > 0 ? std::abs(target - _value) / range : 1.0;
    const Duration full = (!_forward && _reverseDuration) ? *_reverseDuration : requireDuration("animateTo");
    length = std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::nano>(full.count() * share));
  }
  if (target == _value || jumps(_behavior)) length = Duration::zero();

  stopInternal();
  if (length <= Duration::zero()) return finishAt(clampValue(target));
  return startSimulation(
      std::make_shared<InterpolationSimulation>(_value, target, length, curve ? std::move(curve) : Curves::linear));
}

async::Future<void> AnimationController::finishAt(double value) {
  if (_value != value) {
    _value = value;
    notifyListeners();
  }
  _status = _forward ? AnimationStatus::completed : AnimationStatus::dismissed;
  checkStatusChanged();
  return completedFuture();
}

async::Future<void> AnimationController::completedFuture() const {
  async::Completer<void> done(_ticker->scheduler().executor());
  done.complete();
  return done.future();
}

async::Future<void> AnimationController::repeat(RepeatOptions options) {
  checkAlive("repeat");
  const Duration period = options.period ? *options.period : requireDuration("repeat");
  if (period <= Duration::zero()) throw std::invalid_argument("AnimationController::repeat: period must be positive");
  const double min = options.min.value_or(_lowerBound);
  const double max = options.max.value_or(_upperBound);
  if (!(min <= max) || min < _lowerBound || max > _upperBound) {
    throw std::invalid_argument("AnimationController::repeat: need lowerBound <= min <= max <= upperBound");
  }
  stopInternal();
  _run.emplace(_ticker->scheduler().executor());
  async::Future<void> future = _run->future();
  startRepeating(options, period);
  return future;
}

void AnimationController::startRepeating(const RepeatOptions& options, Duration period) {
  const double min = options.min.value_or(_lowerBound);
  const double max = options.max.value_or(_upperBound);
  _repeating = std::make_shared<Repeating>(_value, min, max, options.reverse, !_forward, period);
  _repeatOptions = options;
  _simulation = _repeating;
  _lastElapsed = Duration::zero();
  _forward = !_repeating->isReversedAt(0.0);
  _ticker->stop();
  _ticker->start();
  setDirectionalStatus();
  checkStatusChanged();
}

async::Future<void> AnimationController::fling(double velocity, std::optional<SpringDescription> spring,
                                               std::optional<AnimationBehavior> behavior) {
  checkAlive("fling");
  if (!std::isfinite(_lowerBound) || !std::isfinite(_upperBound)) {
    throw async::StateError("AnimationController::fling needs finite bounds");
  }
  _forward = !(velocity < 0.0);
  stopInternal();
  if (jumps(behavior.value_or(_behavior))) return finishAt(_forward ? _upperBound : _lowerBound);
  const double target = _forward ? _upperBound + kFlingTolerance.distance : _lowerBound - kFlingTolerance.distance;
  return startSimulation(
      std::make_shared<SpringSimulation>(spring.value_or(kFlingSpring), _value, target, velocity, kFlingTolerance));
}

async::Future<void> AnimationController::animateWith(std::shared_ptr<const Simulation> simulation) {
  checkAlive("animateWith");
  if (!simulation) throw std::invalid_argument("AnimationController::animateWith: no simulation");
  _forward = true;
  stopInternal();
  return startSimulation(std::move(simulation));
}

async::Future<void> AnimationController::startSimulation(std::shared_ptr<const Simulation> simulation) {
  _simulation = std::move(simulation);
  _lastElapsed = Duration::zero();
  _value = clampValue(_simulation->x(0.0));
  _run.emplace(_ticker->scheduler().executor());
  async::Future<void> future = _run->future();
  _ticker->start();
  setDirectionalStatus();
  checkStatusChanged();
  return future;
}

void AnimationController::stop() {
  checkAlive("stop");
  stopInternal();
}

void AnimationController::stopInternal() {
  _simulation.reset();
  _repeating.reset();
  _repeatOptions.reset();
  if (_ticker) _ticker->stop();
  if (_run) {
    // Moved out first: completing may not re-enter, but a later run must not see it.
    auto run = std::move(*_run);
    _run.reset();
    run.tryComplete();
  }
}

void AnimationController::tick(Duration elapsed) {
  _lastElapsed = elapsed;
  const auto simulation = _simulation;  // listeners may start another run
  if (!simulation) return;
  const double t = seconds(elapsed);
  _value = clampValue(simulation->x(t));
  if (_repeating) {
    _forward = !_repeating->isReversedAt(t);
    setDirectionalStatus();
  }
  if (simulation->isDone(t)) {
    _status = _forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    stopInternal();
  }
  notifyListeners();
  checkStatusChanged();
}

void AnimationController::setDirectionalStatus() {
  _status = _forward ? AnimationStatus::forward : AnimationStatus::reverse;
}

void AnimationController::checkStatusChanged() {
  if (_status == _lastReportedStatus) return;
  _lastReportedStatus = _status;
  notifyStatusListeners(_status);
}

void AnimationController::dispose() {
  if (_disposed) return;
  stopInternal();
  _disposed = true;
  _ticker.reset();
  clearListeners();
}

}  // namespace korvel::toolkit::ui
