#pragma once

// Flex, Row and Column: children in a line (RenderFlex,
// rendering/layout/multi_child/render_flex.h). Row and Column fix the direction; Flex takes it
// as a setting. Without a textDirection the row follows the enclosing Directionality (right
// to left in Arabic: the first child is at the right).
//
//   Row::create({.mainAxisAlignment = MainAxisAlignment::spaceBetween,
//                .children = {icon, Expanded::create({.child = label}), chevron}})
//   Column::create({.mainAxisSize = MainAxisSize::min, .children = {...}})

#include <optional>

#include "platform/toolkit/ui/rendering/layout/multi_child/render_flex.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct FlexProps {
  KeyRef key;
  Axis direction = Axis::horizontal;
  MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
  MainAxisSize mainAxisSize = MainAxisSize::max;
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
  std::optional<TextDirection> textDirection;
  VerticalDirection verticalDirection = VerticalDirection::down;
  TextBaseline textBaseline = TextBaseline::alphabetic;
  Clip clipBehavior = Clip::none;
  WidgetList children;
};

// Row and Column: the same without the direction.
struct LinearFlexProps {
  KeyRef key;
  MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
  MainAxisSize mainAxisSize = MainAxisSize::max;
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
  std::optional<TextDirection> textDirection;
  VerticalDirection verticalDirection = VerticalDirection::down;
  TextBaseline textBaseline = TextBaseline::alphabetic;
  Clip clipBehavior = Clip::none;
  WidgetList children;
};

// The render settings for flex props in `context`.
FlexSettings flexSettingsFor(BuildContext& context, Axis direction, const LinearFlexProps& props);

class Flex final : public PropsWidget<Flex, MultiChildRenderObjectWidget, FlexProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetList& children() const override { return props.children; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  LinearFlexProps linear() const;
};

template <class Self, Axis kDirection>
class LinearFlex : public PropsWidget<Self, MultiChildRenderObjectWidget, LinearFlexProps> {
 public:
  using PropsWidget<Self, MultiChildRenderObjectWidget, LinearFlexProps>::PropsWidget;
  const WidgetList& children() const override { return this->props.children; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    return std::make_shared<RenderFlex>(flexSettingsFor(context, kDirection, this->props));
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    static_cast<RenderFlex&>(renderObject).setSettings(flexSettingsFor(context, kDirection, this->props));
  }
};

class Row final : public LinearFlex<Row, Axis::horizontal> {
 public:
  using LinearFlex::LinearFlex;
};

class Column final : public LinearFlex<Column, Axis::vertical> {
 public:
  using LinearFlex::LinearFlex;
};

}  // namespace korvel::toolkit::ui
