#pragma once

// ListBody: children one after another, each stretched across (RenderListBody): a
// non-scrolling list of full-width rows.
//   ListBody::create({.children = {rowA, rowB}})

#include "platform/toolkit/ui/rendering/layout/multi_child/render_list_body.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct ListBodyProps {
  KeyRef key;
  Axis mainAxis = Axis::vertical;
  bool reverse = false;
  WidgetList children;
};

class ListBody final : public PropsWidget<ListBody, MultiChildRenderObjectWidget, ListBodyProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetList& children() const override { return props.children; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderListBody>(props.mainAxis, props.reverse);
  }
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override {
    (void)context;
    auto& r = static_cast<RenderListBody&>(renderObject);
    r.setMainAxis(props.mainAxis);
    r.setReverse(props.reverse);
  }
};

}  // namespace korvel::toolkit::ui
