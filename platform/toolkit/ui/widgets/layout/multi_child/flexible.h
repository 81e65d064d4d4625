#pragma once

// Flexible and Expanded: give a child of a Row, Column or Flex a share of the free space.
// Expanded must fill its share; Flexible may stay smaller (a loose fit). Outside a flex
// they do nothing.
//
//   Row::create({.children = {Expanded::create({.flex = 2, .child = a}), Flexible::create({.child = b})}})
//
// Spacer is an empty Expanded: flexible blank space between children.
//   Row::create({.children = {title, Spacer::create({}), closeButton}})

#include "platform/toolkit/ui/rendering/layout/multi_child/render_flex.h"
#include "platform/toolkit/ui/widgets/framework/parent_data_widget.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct FlexibleProps {
  KeyRef key;
  int flex = 1;
  FlexFit fit = FlexFit::loose;
  WidgetPtr child;
};

struct ExpandedProps {
  KeyRef key;
  int flex = 1;
  WidgetPtr child;
};

// Writes flex and fit into a flex child's parent data (relaying out the flex on a change).
void applyFlexParentData(RenderObject& renderObject, int flex, FlexFit fit);

class Flexible final : public PropsWidget<Flexible, ParentDataWidget, FlexibleProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  void applyParentData(RenderObject& renderObject) const override {
    applyFlexParentData(renderObject, props.flex, props.fit);
  }
};

class Expanded final : public PropsWidget<Expanded, ParentDataWidget, ExpandedProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  void applyParentData(RenderObject& renderObject) const override {
    applyFlexParentData(renderObject, props.flex, FlexFit::tight);
  }
};

struct SpacerProps {
  KeyRef key;
  int flex = 1;
};

class Spacer final : public PropsWidget<Spacer, StatelessWidget, SpacerProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
