#pragma once

#include <memory>

#include "platform/toolkit/ui/animation/animation.h"
#include "platform/toolkit/ui/animation/curves/curve.h"

namespace korvel::toolkit::ui {

// A parent animation's value (clamped to [0, 1]) passed through a curve. With a
// reverseCurve, a run that began in reverse uses it until the parent stops, so a curve
// never switches mid-flight when the parent's direction flips. Listeners are the parent's.
class CurvedAnimation final : public Animation<double> {
 public:
  CurvedAnimation(std::shared_ptr<Animation<double>> parent, CurvePtr curve, CurvePtr reverseCurve = nullptr);
  ~CurvedAnimation() override;
  CurvedAnimation(const CurvedAnimation&) = delete;
  CurvedAnimation& operator=(const CurvedAnimation&) = delete;

  double value() const override;
  AnimationStatus status() const override { return _parent->status(); }
  bool isAnimating() const override { return _parent->isAnimating(); }
  ListenerId addListener(std::function<void()> listener) override { return _parent->addListener(std::move(listener)); }
  void removeListener(ListenerId id) override { _parent->removeListener(id); }
  ListenerId addStatusListener(StatusListener listener) override {
    return _parent->addStatusListener(std::move(listener));
  }
  void removeStatusListener(ListenerId id) override { _parent->removeStatusListener(id); }

  const std::shared_ptr<Animation<double>>& parent() const { return _parent; }
  const CurvePtr& curve() const { return _curve; }
  const CurvePtr& reverseCurve() const { return _reverseCurve; }
  void setCurve(CurvePtr curve) { _curve = std::move(curve); }
  void setReverseCurve(CurvePtr curve) { _reverseCurve = std::move(curve); }

 private:
  void updateDirection(AnimationStatus status);

  std::shared_ptr<Animation<double>> _parent;
  CurvePtr _curve;
  CurvePtr _reverseCurve;
  // The direction of the current run, kept until the parent stops.
  bool _hasDirection = false;
  AnimationStatus _direction = AnimationStatus::forward;
  ListenerId _statusListener = 0;
};

}  // namespace korvel::toolkit::ui
