#pragma once

// The named easings. The cubic ones use the control points that style sheets and the
// usual easing tables give for these names.
//
//   controller.animateTo(1.0, 280ms, Curves::easeOut);
//   CurvedAnimation curved(controller, Curves::fastOutSlowIn, Curves::easeIn);
//   Curves::byName("easeInOutCubic")   // a curve named in configuration, or null

#include <string_view>

#include "platform/toolkit/ui/animation/curves/curve.h"

namespace korvel::toolkit::ui {

struct Curves {
  static const CurvePtr linear;
  // 1 − (1 − t)²: starts fast, slows to a stop.
  static const CurvePtr decelerate;

  static const CurvePtr ease;
  static const CurvePtr easeIn;
  static const CurvePtr easeOut;
  static const CurvePtr easeInOut;

  static const CurvePtr easeInSine;
  static const CurvePtr easeInQuad;
  static const CurvePtr easeInCubic;
  static const CurvePtr easeInQuart;
  static const CurvePtr easeInQuint;
  static const CurvePtr easeInExpo;
  static const CurvePtr easeInCirc;
  static const CurvePtr easeInBack;

  static const CurvePtr easeOutSine;
  static const CurvePtr easeOutQuad;
  static const CurvePtr easeOutCubic;
  static const CurvePtr easeOutQuart;
  static const CurvePtr easeOutQuint;
  static const CurvePtr easeOutExpo;
  static const CurvePtr easeOutCirc;
  static const CurvePtr easeOutBack;

  static const CurvePtr easeInOutSine;
  static const CurvePtr easeInOutQuad;
  static const CurvePtr easeInOutCubic;
  static const CurvePtr easeInOutQuart;
  static const CurvePtr easeInOutQuint;
  static const CurvePtr easeInOutExpo;
  static const CurvePtr easeInOutCirc;
  static const CurvePtr easeInOutBack;

  // The material-style standard easing: quick start, long gentle landing.
  static const CurvePtr fastOutSlowIn;
  static const CurvePtr fastLinearToSlowEaseIn;
  static const CurvePtr linearToEaseOut;
  static const CurvePtr easeInToLinear;
  static const CurvePtr slowMiddle;

  static const CurvePtr bounceIn;
  static const CurvePtr bounceOut;
  static const CurvePtr bounceInOut;
  static const CurvePtr elasticIn;
  static const CurvePtr elasticOut;
  static const CurvePtr elasticInOut;

  // The curve of that name ("easeOut", "fastOutSlowIn", ...), or null.
  static CurvePtr byName(std::string_view name);
};

}  // namespace korvel::toolkit::ui
