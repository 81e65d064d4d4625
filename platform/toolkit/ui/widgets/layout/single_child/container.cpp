#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/single_child/limited_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"

namespace korvel::toolkit::ui {

namespace {

// The decoration's outline as a clip: the circle or the rounded rectangle it paints.
class DecorationClipper final : public CustomClipper<Path> {
 public:
  DecorationClipper(BoxDecoration decoration, TextDirection direction)
      : _decoration(std::move(decoration)), _direction(direction) {}

  Path getClip(Size size) const override {
    const Rect box = Rect::fromOffsetSize({}, size);
    if (_decoration.shape == BoxShape::circle) return Path::fromCircle(box.center(), box.shortestSide() / 2);
    if (_decoration.borderRadius) return Path::fromRRect(_decoration.borderRadius->resolve(_direction).toRRect(box));
    return Path::fromRect(box);
  }

  bool shouldReclip(const CustomClipper<Path>& oldClipper) const override {
    const auto& old = static_cast<const DecorationClipper&>(oldClipper);
    return old._decoration.shape != _decoration.shape || old._decoration.borderRadius != _decoration.borderRadius ||
           old._direction != _direction;
  }

 private:
  BoxDecoration _decoration;
  TextDirection _direction;
};

}  // namespace

std::optional<BoxConstraints> Container::effectiveConstraints() const {
  if (!props.width && !props.height) return props.constraints;
  if (props.constraints) return props.constraints->tighten({props.width, props.height});
  return BoxConstraints::tightFor({props.width, props.height});
}

WidgetPtr Container::build(BuildContext& context) const {
  const std::optional<BoxConstraints> constraints = effectiveConstraints();
  WidgetPtr current = props.child;
  if (!current && (!constraints || !constraints->isTight())) {
    // No child: fill the parent, but collapse to zero in an unbounded direction.
    current = LimitedBox::create(
        {.maxWidth = 0, .maxHeight = 0, .child = ConstrainedBox::create({.constraints = BoxConstraints::expand()})});
  } else if (props.alignment) {
    current = Align::create({.alignment = *props.alignment, .child = current});
  }

  // The border takes room inside the decoration: the child is padded by it too.
  std::optional<EdgeInsetsGeometry> padding = props.padding;
  if (props.decoration) {
    const EdgeInsets border = props.decoration->padding();
    if (border != EdgeInsets()) padding = padding ? *padding + EdgeInsetsGeometry(border) : EdgeInsetsGeometry(border);
  }
  if (padding) current = Padding::create({.padding = *padding, .child = current});
  if (props.color) current = ColoredBox::create({.color = *props.color, .child = current});
  if (props.clipBehavior != Clip::none && props.decoration) {
    current = ClipPath::create(
        {.clipper = std::make_shared<DecorationClipper>(*props.decoration, Directionality::of(context)),
         .clipBehavior = props.clipBehavior,
         .child = current});
  }
  if (props.decoration) current = DecoratedBox::create({.decoration = *props.decoration, .child = current});
  if (props.foregroundDecoration) {
    current = DecoratedBox::create(
        {.decoration = *props.foregroundDecoration, .position = DecorationPosition::foreground, .child = current});
  }
  if (constraints) current = ConstrainedBox::create({.constraints = *constraints, .child = current});
  if (props.margin) current = Padding::create({.padding = *props.margin, .child = current});
  if (props.transform) {
    current =
        TransformBox::create({.transform = *props.transform, .alignment = props.transformAlignment, .child = current});
  }
  return current;
}

}  // namespace korvel::toolkit::ui
