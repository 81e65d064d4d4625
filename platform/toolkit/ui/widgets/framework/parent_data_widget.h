#pragma once

// ParentDataWidget: configures the parent data of the render object below it for the
// render object above it (Positioned in a Stack, Expanded in a Flex):
//
//   struct FlexibleProps { KeyRef key; int flex = 1; FlexFit fit = FlexFit::loose; WidgetPtr child; };
//   class Flexible : public PropsWidget<Flexible, ParentDataWidget, FlexibleProps> {
//    public:
//     using PropsWidget::PropsWidget;
//     const WidgetPtr& child() const override { return props.child; }
//     void applyParentData(RenderObject& child) const override {
//       auto* data = child.parentDataAs<FlexParentData>();
//       if (!data) return;                               // not inside a flex
//       if (data->flex != props.flex || data->fit != props.fit) {
//         data->flex = props.flex; data->fit = props.fit;
//         if (child.parent()) child.parent()->markNeedsLayout();
//       }
//     }
//   };
//
// It is applied when the child's render object joins its parent and whenever the widget
// is replaced, to the nearest render objects below it.

#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::ui {

class ParentDataWidget : public ProxyWidget {
 public:
  using ProxyWidget::ProxyWidget;
  // Writes this widget's data into `renderObject`'s parent data (made by its parent).
  virtual void applyParentData(RenderObject& renderObject) const = 0;
  ElementPtr createElement() const override;
};

class ParentDataElement final : public ProxyElement {
 public:
  using ProxyElement::ProxyElement;

 protected:
  void updated(const ProxyWidget& oldWidget) override;
};

}  // namespace korvel::toolkit::ui
