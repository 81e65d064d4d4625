#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"

#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/limited_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::toolkit::ui {

namespace {

class AnimatedContainerState final : public ImplicitlyAnimatedState<AnimatedContainer> {
 protected:
  void updateTweens() override {
    const auto& p = widget().props;
    track(_alignment, p.alignment);
    track(_padding, p.padding);
    track(_color, p.color);
    track(_decoration, p.decoration);
    track(_constraints, effectiveConstraints(p));
    track(_margin, p.margin);
  }

 public:
  WidgetPtr build(BuildContext&) override {
    const auto constraints = value(_constraints);
    WidgetPtr current = widget().props.child;
    const auto alignment = value(_alignment);
    if (!current && (!constraints || !constraints->isTight())) {
      // An empty container fills bounded space (a coloured slot) and is empty otherwise.
      current = LimitedBox::create(
          {.maxWidth = 0, .maxHeight = 0, .child = ConstrainedBox::create({.constraints = BoxConstraints::expand()})});
    } else if (alignment) {
      current = Align::create({.alignment = *alignment, .child = current});
    }
    if (const auto padding = value(_padding)) current = Padding::create({.padding = *padding, .child = current});
    if (const auto decoration = value(_decoration)) {
      current = DecoratedBox::create({.decoration = *decoration, .child = current});
    } else if (const auto color = value(_color)) {
      current = ColoredBox::create({.color = *color, .child = current});
    }
    if (constraints) current = ConstrainedBox::create({.constraints = *constraints, .child = current});
    if (const auto margin = value(_margin)) current = Padding::create({.padding = *margin, .child = current});
    return current;
  }

 private:
  static std::optional<BoxConstraints> effectiveConstraints(const AnimatedContainerProps& p) {
    if (!p.width && !p.height) return p.constraints;
    const BoxConstraints::Sides sides{.width = p.width, .height = p.height};
    return p.constraints ? p.constraints->tighten(sides) : BoxConstraints::tightFor(sides);
  }

  ImplicitValue<std::optional<AlignmentGeometry>> _alignment;
  ImplicitValue<std::optional<EdgeInsetsGeometry>> _padding;
  ImplicitValue<std::optional<Color>> _color;
  ImplicitValue<std::optional<BoxDecoration>> _decoration;
  ImplicitValue<std::optional<BoxConstraints>> _constraints;
  ImplicitValue<std::optional<EdgeInsetsGeometry>> _margin;
};

}  // namespace

std::shared_ptr<StateBase> AnimatedContainer::createState() const { return std::make_shared<AnimatedContainerState>(); }

}  // namespace korvel::toolkit::ui
