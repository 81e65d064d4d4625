#pragma once

// AnimatedDefaultTextStyle: DefaultTextStyle whose style moves to a new one
// (implicit_animations.h): colours, sizes, spacings, line height and weight interpolate;
// the family, slant, decoration and shadows switch halfway, as do textAlign, softWrap,
// maxLines and overflow (which are not animated).
//
//   AnimatedDefaultTextStyle::create({.style = selected ? bold : plain, .duration = 150ms, .child = label});

#include <optional>

#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/painting/text/text_overflow.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

template <>
struct ImplicitLerp<TextStyle> {
  static TextStyle lerp(const TextStyle& a, const TextStyle& b, double t);
};

struct AnimatedDefaultTextStyleProps {
  KeyRef key;
  TextStyle style;
  std::optional<TextAlign> textAlign;
  bool softWrap = true;
  std::optional<int> maxLines;
  TextOverflow overflow = TextOverflow::clip;
  Duration duration = kDefaultImplicitDuration;
  CurvePtr curve = Curves::linear;
  std::function<void()> onEnd;
  WidgetPtr child;
};

class AnimatedDefaultTextStyle final
    : public PropsWidget<AnimatedDefaultTextStyle, StatefulWidget, AnimatedDefaultTextStyleProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
