#include "platform/toolkit/ui/animation/curved_animation.h"

#include <stdexcept>

namespace korvel::toolkit::ui {

CurvedAnimation::CurvedAnimation(std::shared_ptr<Animation<double>> parent, CurvePtr curve, CurvePtr reverseCurve)
    : _parent(std::move(parent)), _curve(std::move(curve)), _reverseCurve(std::move(reverseCurve)) {
  if (!_parent || !_curve) throw std::invalid_argument("CurvedAnimation: parent and curve are required");
  updateDirection(_parent->status());
  _statusListener = _parent->addStatusListener([this](AnimationStatus s) { updateDirection(s); });
}

CurvedAnimation::~CurvedAnimation() { _parent->removeStatusListener(_statusListener); }

void CurvedAnimation::updateDirection(AnimationStatus status) {
  switch (status) {
    case AnimationStatus::dismissed:
    case AnimationStatus::completed:
      _hasDirection = false;
      break;
    case AnimationStatus::forward:
    case AnimationStatus::reverse:
      if (!_hasDirection) {
        _hasDirection = true;
        _direction = status;
      }
      break;
  }
}

double CurvedAnimation::value() const {
  const AnimationStatus direction = _hasDirection ? _direction : _parent->status();
  const Curve& active = (_reverseCurve && direction == AnimationStatus::reverse) ? *_reverseCurve : *_curve;
  return active.transform(_parent->value());
}

}  // namespace korvel::toolkit::ui
