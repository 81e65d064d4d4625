#pragma once

// Stack: children on top of one another, the first at the back (RenderStack,
// rendering/layout/multi_child/render_stack.h). Non-positioned children size it and sit at
// `alignment` (top-start by default, so the top-right corner in right-to-left text);
// Positioned children are placed by their edges.
//
//   Stack::create({.children = {
//       background,
//       Positioned::create({.top = 56, .right = 8, .child = gear}),
//       Positioned::fill({.child = scrim}),
//       PositionedDirectional::create({.start = 16, .bottom = 16, .child = fab}),   // mirrored in RTL
//   }})
//
// IndexedStack shows only the child at `index` but keeps them all (their state and size).

#include <optional>

#include "platform/toolkit/ui/rendering/layout/multi_child/render_stack.h"
#include "platform/toolkit/ui/widgets/framework/parent_data_widget.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct StackProps {
  KeyRef key;
  AlignmentGeometry alignment = AlignmentDirectional::topStart;
  std::optional<TextDirection> textDirection;
  StackFit fit = StackFit::loose;
  Clip clipBehavior = Clip::hardEdge;
  WidgetList children;
};

class Stack final : public PropsWidget<Stack, MultiChildRenderObjectWidget, StackProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetList& children() const override { return props.children; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

struct IndexedStackProps {
  KeyRef key;
  AlignmentGeometry alignment = AlignmentDirectional::topStart;
  std::optional<TextDirection> textDirection;
  StackFit sizing = StackFit::loose;
  Clip clipBehavior = Clip::hardEdge;
  std::optional<std::size_t> index = 0;
  WidgetList children;
};

class IndexedStack final : public PropsWidget<IndexedStack, MultiChildRenderObjectWidget, IndexedStackProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetList& children() const override { return props.children; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

struct PositionedProps {
  KeyRef key;
  std::optional<double> left;
  std::optional<double> top;
  std::optional<double> right;
  std::optional<double> bottom;
  std::optional<double> width;
  std::optional<double> height;
  WidgetPtr child;
};

// Edges for Positioned::fill: every edge defaults to 0.
struct PositionedFillProps {
  KeyRef key;
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  WidgetPtr child;
};

// A child of a Stack placed by absolute edges. Give at most two of left, right and width
// (and of top, bottom and height).
class Positioned final : public PropsWidget<Positioned, ParentDataWidget, PositionedProps> {
 public:
  using PropsWidget::PropsWidget;
  // Covering the whole stack, inset by the edges.
  static std::shared_ptr<const Positioned> fill(PositionedFillProps p);
  // A rect (left, top, width, height) in the stack.
  static std::shared_ptr<const Positioned> fromRect(const Rect& rect, WidgetPtr child, KeyRef key = nullptr);
  const WidgetPtr& child() const override { return props.child; }
  void applyParentData(RenderObject& renderObject) const override;
};

struct PositionedDirectionalProps {
  KeyRef key;
  std::optional<double> start;
  std::optional<double> top;
  std::optional<double> end;
  std::optional<double> bottom;
  std::optional<double> width;
  std::optional<double> height;
  WidgetPtr child;
};

// Positioned with start and end edges that follow the enclosing Directionality.
class PositionedDirectional final
    : public PropsWidget<PositionedDirectional, StatelessWidget, PositionedDirectionalProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
