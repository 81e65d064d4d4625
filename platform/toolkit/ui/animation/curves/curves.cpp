#include "platform/toolkit/ui/animation/curves/curves.h"

#include <map>
#include <string>

#include "platform/toolkit/ui/animation/curves/cubic.h"
#include "platform/toolkit/ui/animation/curves/elastic_curves.h"

namespace korvel::toolkit::ui {

namespace {

class LinearCurve final : public Curve {
 protected:
  double transformInternal(double t) const override { return t; }
};

class DecelerateCurve final : public Curve {
 protected:
  double transformInternal(double t) const override {
    const double n = 1.0 - t;
    return 1.0 - n * n;
  }
};

// A ball dropped on the floor: four parabolas of falling height.
double bounce(double t) {
  constexpr double k = 7.5625;
  if (t < 1.0 / 2.75) return k * t * t;
  if (t < 2.0 / 2.75) {
    t -= 1.5 / 2.75;
    return k * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return k * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return k * t * t + 0.984375;
}

class BounceOutCurve final : public Curve {
 protected:
  double transformInternal(double t) const override { return bounce(t); }
};

class BounceInCurve final : public Curve {
 protected:
  double transformInternal(double t) const override { return 1.0 - bounce(1.0 - t); }
};

class BounceInOutCurve final : public Curve {
 protected:
  double transformInternal(double t) const override {
    if (t < 0.5) return (1.0 - bounce(1.0 - 2.0 * t)) * 0.5;
    return bounce(2.0 * t - 1.0) * 0.5 + 0.5;
  }
};

CurvePtr cubic(double a, double b, double c, double d) { return std::make_shared<Cubic>(a, b, c, d); }

}  // namespace

const CurvePtr Curves::linear = std::make_shared<LinearCurve>();
const CurvePtr Curves::decelerate = std::make_shared<DecelerateCurve>();

const CurvePtr Curves::ease = cubic(0.25, 0.1, 0.25, 1.0);
const CurvePtr Curves::easeIn = cubic(0.42, 0.0, 1.0, 1.0);
const CurvePtr Curves::easeOut = cubic(0.0, 0.0, 0.58, 1.0);
const CurvePtr Curves::easeInOut = cubic(0.42, 0.0, 0.58, 1.0);

const CurvePtr Curves::easeInSine = cubic(0.47, 0.0, 0.745, 0.715);
const CurvePtr Curves::easeInQuad = cubic(0.55, 0.085, 0.68, 0.53);
const CurvePtr Curves::easeInCubic = cubic(0.55, 0.055, 0.675, 0.19);
const CurvePtr Curves::easeInQuart = cubic(0.895, 0.03, 0.685, 0.22);
const CurvePtr Curves::easeInQuint = cubic(0.755, 0.05, 0.855, 0.06);
const CurvePtr Curves::easeInExpo = cubic(0.95, 0.05, 0.795, 0.035);
const CurvePtr Curves::easeInCirc = cubic(0.6, 0.04, 0.98, 0.335);
const CurvePtr Curves::easeInBack = cubic(0.6, -0.28, 0.735, 0.045);

const CurvePtr Curves::easeOutSine = cubic(0.39, 0.575, 0.565, 1.0);
const CurvePtr Curves::easeOutQuad = cubic(0.25, 0.46, 0.45, 0.94);
const CurvePtr Curves::easeOutCubic = cubic(0.215, 0.61, 0.355, 1.0);
const CurvePtr Curves::easeOutQuart = cubic(0.165, 0.84, 0.44, 1.0);
const CurvePtr Curves::easeOutQuint = cubic(0.23, 1.0, 0.32, 1.0);
const CurvePtr Curves::easeOutExpo = cubic(0.19, 1.0, 0.22, 1.0);
const CurvePtr Curves::easeOutCirc = cubic(0.075, 0.82, 0.165, 1.0);
const CurvePtr Curves::easeOutBack = cubic(0.175, 0.885, 0.32, 1.275);

const CurvePtr Curves::easeInOutSine = cubic(0.445, 0.05, 0.55, 0.95);
const CurvePtr Curves::easeInOutQuad = cubic(0.455, 0.03, 0.515, 0.955);
const CurvePtr Curves::easeInOutCubic = cubic(0.645, 0.045, 0.355, 1.0);
const CurvePtr Curves::easeInOutQuart = cubic(0.77, 0.0, 0.175, 1.0);
const CurvePtr Curves::easeInOutQuint = cubic(0.86, 0.0, 0.07, 1.0);
const CurvePtr Curves::easeInOutExpo = cubic(1.0, 0.0, 0.0, 1.0);
const CurvePtr Curves::easeInOutCirc = cubic(0.785, 0.135, 0.15, 0.86);
const CurvePtr Curves::easeInOutBack = cubic(0.68, -0.55, 0.265, 1.55);

const CurvePtr Curves::fastOutSlowIn = cubic(0.4, 0.0, 0.2, 1.0);
const CurvePtr Curves::fastLinearToSlowEaseIn = cubic(0.18, 1.0, 0.04, 1.0);
const CurvePtr Curves::linearToEaseOut = cubic(0.35, 0.91, 0.33, 0.97);
const CurvePtr Curves::easeInToLinear = cubic(0.67, 0.03, 0.65, 0.09);
const CurvePtr Curves::slowMiddle = cubic(0.15, 0.85, 0.85, 0.15);

const CurvePtr Curves::bounceIn = std::make_shared<BounceInCurve>();
const CurvePtr Curves::bounceOut = std::make_shared<BounceOutCurve>();
const CurvePtr Curves::bounceInOut = std::make_shared<BounceInOutCurve>();
const CurvePtr Curves::elasticIn = std::make_shared<ElasticInCurve>();
const CurvePtr Curves::elasticOut = std::make_shared<ElasticOutCurve>();
const CurvePtr Curves::elasticInOut = std::make_shared<ElasticInOutCurve>();

CurvePtr Curves::byName(std::string_view name) {
  // Built on first use, after every curve above exists.
  static const std::map<std::string, const CurvePtr*, std::less<>> table = {
      {"linear", &linear},
      {"decelerate", &decelerate},
      {"ease", &ease},
      {"easeIn", &easeIn},
      {"easeOut", &easeOut},
      {"easeInOut", &easeInOut},
      {"easeInSine", &easeInSine},
      {"easeInQuad", &easeInQuad},
      {"easeInCubic", &easeInCubic},
      {"easeInQuart", &easeInQuart},
      {"easeInQuint", &easeInQuint},
      {"easeInExpo", &easeInExpo},
      {"easeInCirc", &easeInCirc},
      {"easeInBack", &easeInBack},
      {"easeOutSine", &easeOutSine},
      {"easeOutQuad", &easeOutQuad},
      {"easeOutCubic", &easeOutCubic},
      {"easeOutQuart", &easeOutQuart},
      {"easeOutQuint", &easeOutQuint},
      {"easeOutExpo", &easeOutExpo},
      {"easeOutCirc", &easeOutCirc},
      {"easeOutBack", &easeOutBack},
      {"easeInOutSine", &easeInOutSine},
      {"easeInOutQuad", &easeInOutQuad},
      {"easeInOutCubic", &easeInOutCubic},
      {"easeInOutQuart", &easeInOutQuart},
      {"easeInOutQuint", &easeInOutQuint},
      {"easeInOutExpo", &easeInOutExpo},
      {"easeInOutCirc", &easeInOutCirc},
      {"easeInOutBack", &easeInOutBack},
      {"fastOutSlowIn", &fastOutSlowIn},
      {"fastLinearToSlowEaseIn", &fastLinearToSlowEaseIn},
      {"linearToEaseOut", &linearToEaseOut},
      {"easeInToLinear", &easeInToLinear},
      {"slowMiddle", &slowMiddle},
      {"bounceIn", &bounceIn},
      {"bounceOut", &bounceOut},
      {"bounceInOut", &bounceInOut},
      {"elasticIn", &elasticIn},
      {"elasticOut", &elasticOut},
      {"elasticInOut", &elasticInOut},
  };
  auto it = table.find(name);
  return it == table.end() ? nullptr : *it->second;
}

}  // namespace korvel::toolkit::ui
