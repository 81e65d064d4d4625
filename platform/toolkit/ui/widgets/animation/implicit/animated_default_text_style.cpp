#include "platform/toolkit/ui/widgets/animation/implicit/animated_default_text_style.h"

#include <cmath>

#include "platform/toolkit/ui/widgets/text/default_text_style.h"

namespace korvel::toolkit::ui {

namespace {

// Fields without a meaningful midpoint switch halfway.
template <class T>
const T& halfway(const T& a, const T& b, double t) {
  return t < 0.5 ? a : b;
}

std::optional<FontWeight> lerpWeight(const std::optional<FontWeight>& a, const std::optional<FontWeight>& b, double t) {
  if (!a || !b) return halfway(a, b, t);
  const double v = static_cast<int>(*a) + (static_cast<int>(*b) - static_cast<int>(*a)) * t;
  // Weights come in steps of 100.
  return fontWeightFromValue(static_cast<int>(std::lround(v / 100.0)) * 100);
}

}  // namespace

TextStyle ImplicitLerp<TextStyle>::lerp(const TextStyle& a, const TextStyle& b, double t) {
  using Number = ImplicitLerp<std::optional<double>>;
  using Shade = ImplicitLerp<std::optional<Color>>;
  TextStyle out;
  out.color = Shade::lerp(a.color, b.color, t);
  out.fontFamily = halfway(a.fontFamily, b.fontFamily, t);
  out.fontFamilyFallback = halfway(a.fontFamilyFallback, b.fontFamilyFallback, t);
  out.fontSize = Number::lerp(a.fontSize, b.fontSize, t);
  out.fontWeight = lerpWeight(a.fontWeight, b.fontWeight, t);
  out.fontStyle = halfway(a.fontStyle, b.fontStyle, t);
  out.letterSpacing = Number::lerp(a.letterSpacing, b.letterSpacing, t);
  out.wordSpacing = Number::lerp(a.wordSpacing, b.wordSpacing, t);
  out.height = Number::lerp(a.height, b.height, t);
  out.decoration = halfway(a.decoration, b.decoration, t);
  out.decorationColor = Shade::lerp(a.decorationColor, b.decorationColor, t);
  out.shadows = halfway(a.shadows, b.shadows, t);
  return out;
}

namespace {

class AnimatedDefaultTextStyleState final : public ImplicitlyAnimatedState<AnimatedDefaultTextStyle> {
 protected:
  void updateTweens() override { track(_style, widget().props.style); }

 public:
  WidgetPtr build(BuildContext&) override {
    const auto& p = widget().props;
    return DefaultTextStyle::create({.style = value(_style),
                                     .textAlign = p.textAlign,
                                     .softWrap = p.softWrap,
                                     .maxLines = p.maxLines,
                                     .overflow = p.overflow,
                                     .child = p.child});
  }

 private:
  ImplicitValue<TextStyle> _style;
};

}  // namespace

std::shared_ptr<StateBase> AnimatedDefaultTextStyle::createState() const {
  return std::make_shared<AnimatedDefaultTextStyleState>();
}

}  // namespace korvel::toolkit::ui
