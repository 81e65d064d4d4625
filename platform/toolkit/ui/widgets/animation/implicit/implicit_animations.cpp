#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

#include <cmath>

#include "platform/toolkit/ui/foundation/lerp.h"

namespace korvel::toolkit::ui {

namespace {

double lerpBound(double a, double b, double t) {
  if (std::isinf(a) && std::isinf(b)) return a;
  if (std::isinf(a) || std::isinf(b)) return t < 1.0 ? a : b;
  return lerpDouble(a, b, t);
}

}  // namespace

BoxConstraints ImplicitLerp<BoxConstraints>::lerp(const BoxConstraints& a, const BoxConstraints& b, double t) {
  return BoxConstraints{lerpBound(a.minWidth, b.minWidth, t), lerpBound(a.maxWidth, b.maxWidth, t),
                        lerpBound(a.minHeight, b.minHeight, t), lerpBound(a.maxHeight, b.maxHeight, t)};
}

}  // namespace korvel::toolkit::ui
