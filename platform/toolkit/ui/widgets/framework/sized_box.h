#pragma once

// SizedBox: a box of a fixed width and/or height (an absent side follows the child, or is
// as small as allowed without one). Also the usual spacer:
//   SizedBox::create({.height = 12})                       // vertical gap
//   SizedBox::create({.width = 48, .height = 48, .child = button})
//   SizedBox::expand(child)  SizedBox::shrink()  SizedBox::square(24, icon)  SizedBox::fromSize(size)

#include <optional>

#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct SizedBoxProps {
  KeyRef key;
  std::optional<double> width;
  std::optional<double> height;
  WidgetPtr child;
};

class SizedBox final : public PropsWidget<SizedBox, SingleChildRenderObjectWidget, SizedBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  // As large as the parent allows.
  static std::shared_ptr<const SizedBox> expand(WidgetPtr child = nullptr, KeyRef key = nullptr);
  // As small as the parent allows (zero when loose): an empty placeholder.
  static std::shared_ptr<const SizedBox> shrink(WidgetPtr child = nullptr, KeyRef key = nullptr);
  static std::shared_ptr<const SizedBox> fromSize(Size size, WidgetPtr child = nullptr, KeyRef key = nullptr);
  static std::shared_ptr<const SizedBox> square(double dimension, WidgetPtr child = nullptr, KeyRef key = nullptr);

  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  BoxConstraints additionalConstraints() const;
};

}  // namespace korvel::toolkit::ui
