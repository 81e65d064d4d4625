#pragma once

// SingleChildScrollView: one child, longer than the room it gets, scrolled along an axis.
//
//   SingleChildScrollView::create({.padding = EdgeInsets::all(16), .child = Column::create({...})})
//   SingleChildScrollView::create({.scrollDirection = Axis::horizontal, .controller = c, .child = chips})
//
// The child gets the cross axis of the constraints and unlimited room along the scroll
// axis; `reverse` starts from the far end (a chat log: pixels 0 show the bottom). Drags and
// flings scroll it (Scrollable), clipped to the view.

#include <memory>
#include <optional>

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct SingleChildScrollViewProps {
  KeyRef key;
  Axis scrollDirection = Axis::vertical;
  bool reverse = false;
  std::optional<EdgeInsetsGeometry> padding;
  std::shared_ptr<ScrollController> controller;
  std::shared_ptr<const ScrollPhysics> physics;
  Clip clipBehavior = Clip::hardEdge;
  WidgetPtr child;
};

class SingleChildScrollView final
    : public PropsWidget<SingleChildScrollView, StatelessWidget, SingleChildScrollViewProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

// The axis direction of a scroll view along `axis`, reversed or not.
AxisDirection scrollAxisDirection(Axis axis, bool reverse);

}  // namespace korvel::toolkit::ui
