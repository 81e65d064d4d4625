#pragma once

// AnimationController: an Animation<double> that runs between lowerBound and upperBound
// on a Ticker, one frame at a time.
//
//   auto c = std::make_shared<AnimationController>(vsync, AnimationControllerOptions{.duration = 300ms});
//   c->forward();                           // lower -> upper over the duration
//   c->reverse();                           // back, over reverseDuration when set
//   co_await c->animateTo(0.6, 280ms, Curves::easeOut);   // the future ends with the run
//   c->repeat({.reverse = true});           // 0 -> 1 -> 0 ... from the present value
//   c->fling(-2.0);                         // a critically damped spring towards the bound
//   c->stop();  c->setValue(0.25);  c->reset();
//
// Every run returns an async::Future<void> that completes when the run ends: it reached
// its target, or it was stopped, replaced by another run, or the controller was disposed.
// A run that needs no time (already at the target, zero duration, or animations disabled)
// has its value and status set at once and returns a completed future.
//
// Status: forward/reverse while running (repeat() reports the direction it plays in);
// when a run ends at its target the status is completed after forward(), animateTo() and a
// positive fling, and dismissed after reverse(), animateBack() and a negative fling.
// stop() leaves the status as it is. setValue() makes it dismissed at the lower bound,
// completed at the upper one, and forward or reverse (the last direction) between.
//
// With the process-wide "disable animations" switch on (animation_settings.h), runs of a
// controller with AnimationBehavior::normal jump to their end; repeat() is not affected,
// since its views decide what to show instead. AnimationBehavior::preserve ignores the
// switch (a progress spinner that must turn).
//
// Time: the elapsed time of the ticker (the frames' time stamps, on the executor's clock),
// so on a VirtualExecutor a 300 ms run takes 300 ms of virtual time. A run longer than its
// duration is done at the first frame at or after the duration.
//
// Use on the executor's thread; dispose (or destroy) the controller before its ticker
// provider goes.

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/animation/curves/curve.h"
#include "platform/toolkit/ui/animation/listened_animation.h"
#include "platform/toolkit/ui/animation/simulation/simulation.h"
#include "platform/toolkit/ui/animation/simulation/spring_simulation.h"
#include "platform/toolkit/ui/scheduler/ticker_provider.h"

namespace korvel::toolkit::ui {

enum class AnimationBehavior {
  // Jumps to the end while animations are disabled.
  normal,
  // Animates whatever the switch says.
  preserve,
};

struct AnimationControllerOptions {
  // The starting value; the lower bound when absent. Clamped into the bounds.
  std::optional<double> value;
  // Length of a full forward run (lower to upper); needed by forward, reverse, repeat and
  // animateTo without a duration.
  std::optional<Duration> duration;
  // Length of a full reverse run; `duration` when absent.
  std::optional<Duration> reverseDuration;
  double lowerBound = 0.0;
  double upperBound = 1.0;
  AnimationBehavior behavior = AnimationBehavior::normal;
  std::string debugLabel;
};

struct RepeatOptions {
  // The loop's range; the controller's bounds when absent.
  std::optional<double> min;
  std::optional<double> max;
  // Back and forth (min -> max -> min ...) instead of jumping back to min.
  bool reverse = false;
  // Length of one pass min -> max; the controller's duration when absent (and then it
  // follows later changes of the duration without a jump).
  std::optional<Duration> period;
};

class AnimationController final : public ListenedAnimation<double> {
 public:
  static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

  // Throws std::invalid_argument when lowerBound > upperBound.
  explicit AnimationController(TickerProvider& vsync, AnimationControllerOptions options = {});
  ~AnimationController() override;
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  double value() const override { return _value; }
  AnimationStatus status() const override { return _status; }
  // Whether a run is in progress (the ticker is active).
  bool isAnimating() const override;

  // Stops any run and sets the value (clamped); notifies listeners. NaN throws
  // std::invalid_argument.
  void setValue(double value);
  // The value's rate of change in units per second (0 when not running).
  double velocity() const;

  double lowerBound() const { return _lowerBound; }
  double upperBound() const { return _upperBound; }
  AnimationBehavior behavior() const { return _behavior; }
  const std::string& debugLabel() const { return _debugLabel; }

  std::optional<Duration> duration() const { return _duration; }
  // A repeat() that follows the duration goes on from its present value at the new period.
  void setDuration(std::optional<Duration> duration);
  std::optional<Duration> reverseDuration() const { return _reverseDuration; }
  void setReverseDuration(std::optional<Duration> duration) { _reverseDuration = duration; }

  // The run functions throw async::StateError after dispose(), and when they need a
  // duration the controller does not have.
  async::Future<void> forward(std::optional<double> from = std::nullopt);
  async::Future<void> reverse(std::optional<double> from = std::nullopt);
  // To `target` over `duration` (when absent: the controller's duration scaled by the share
  // of the range to cover) along `curve` (linear when null).
  async::Future<void> animateTo(double target, std::optional<Duration> duration = std::nullopt,
                                CurvePtr curve = nullptr);
  // The same, running in reverse (ends dismissed; uses reverseDuration for the scaling).
  async::Future<void> animateBack(double target, std::optional<Duration> duration = std::nullopt,
                                  CurvePtr curve = nullptr);
  // Loops until stopped, from the present value (see RepeatOptions); the future completes
  // only when the loop is stopped or replaced.
  async::Future<void> repeat(RepeatOptions options = {});
  // A spring from the present value with `velocity` (units per second) past the upper bound
  // (velocity >= 0) or the lower one. Needs finite bounds (StateError otherwise).
  async::Future<void> fling(double velocity = 1.0, std::optional<SpringDescription> spring = std::nullopt,
                            std::optional<AnimationBehavior> behavior = std::nullopt);
  // Runs any simulation forwards until it is done; its position is clamped to the bounds.
  async::Future<void> animateWith(std::shared_ptr<const Simulation> simulation);

  // Ends the run (its future completes); value and status stay.
  void stop();
  // setValue(lowerBound).
  void reset() { setValue(_lowerBound); }

  // Stops, drops the ticker and the listeners. Idempotent; the destructor calls it.
  void dispose();
  bool isDisposed() const { return _disposed; }

 private:
  class Repeating;

  void checkAlive(const char* what) const;
  Duration requireDuration(const char* what) const;
  double clampValue(double v) const;
  bool jumps(AnimationBehavior behavior) const;

  async::Future<void> animateToInternal(double target, std::optional<Duration> duration, CurvePtr curve);
  async::Future<void> startSimulation(std::shared_ptr<const Simulation> simulation);
  async::Future<void> finishAt(double value);
  async::Future<void> completedFuture() const;
  void startRepeating(const RepeatOptions& options, Duration period);
  void stopInternal();
  void tick(Duration elapsed);
  void setDirectionalStatus();
  void checkStatusChanged();

  std::shared_ptr<Ticker> _ticker;
  double _lowerBound;
  double _upperBound;
  AnimationBehavior _behavior;
  std::string _debugLabel;
  std::optional<Duration> _duration;
  std::optional<Duration> _reverseDuration;

  double _value;
  AnimationStatus _status = AnimationStatus::dismissed;
  AnimationStatus _lastReportedStatus = AnimationStatus::dismissed;
  bool _forward = true;  // the direction of the last run
  std::shared_ptr<const Simulation> _simulation;
  // The loop in progress and how it was asked for (null when not repeating).
  std::shared_ptr<const Repeating> _repeating;
  std::optional<RepeatOptions> _repeatOptions;
  Duration _lastElapsed = Duration::zero();
  std::optional<async::Completer<void>> _run;
  bool _disposed = false;
};

}  // namespace korvel::toolkit::ui
