#include "platform/toolkit/ui/widgets/framework/sized_box.h"

#include "platform/toolkit/ui/rendering/layout/single_child/render_constrained_box.h"

namespace korvel::toolkit::ui {

std::shared_ptr<const SizedBox> SizedBox::expand(WidgetPtr child, KeyRef key) {
  return create({.key = std::move(key),
                 .width = BoxConstraints::kInfinity,
                 .height = BoxConstraints::kInfinity,
                 .child = std::move(child)});
}

std::shared_ptr<const SizedBox> SizedBox::shrink(WidgetPtr child, KeyRef key) {
  return create({.key = std::move(key), .width = 0.0, .height = 0.0, .child = std::move(child)});
}

std::shared_ptr<const SizedBox> SizedBox::fromSize(Size size, WidgetPtr child, KeyRef key) {
  return create({.key = std::move(key), .width = size.width, .height = size.height, .child = std::move(child)});
}

std::shared_ptr<const SizedBox> SizedBox::square(double dimension, WidgetPtr child, KeyRef key) {
  return create({.key = std::move(key), .width = dimension, .height = dimension, .child = std::move(child)});
}

BoxConstraints SizedBox::additionalConstraints() const {
  return BoxConstraints::tightFor({.width = props.width, .height = props.height});
}

RenderObjectPtr SizedBox::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderConstrainedBox>(additionalConstraints());
}

void SizedBox::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderConstrainedBox&>(renderObject).setAdditionalConstraints(additionalConstraints());
}

}  // namespace korvel::toolkit::ui
