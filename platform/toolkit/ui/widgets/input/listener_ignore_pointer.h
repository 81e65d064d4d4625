#pragma once

// Keeping pointers away from a subtree that is still painted:
//   IgnorePointer  the subtree is invisible to hit testing: pointers reach what lies
//                  behind it, as if it were not there (a fading overlay);
//   AbsorbPointer  the subtree takes the hits itself: nothing inside it nor behind it
//                  receives them (a disabled form).
// Both do nothing while `ignoring` / `absorbing` is false.
//
//   IgnorePointer::create({.ignoring = !interactive, .child = panel});

#include "platform/toolkit/ui/rendering/pointer/render_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct IgnorePointerProps {
  KeyRef key;
  bool ignoring = true;
  WidgetPtr child;
};

class IgnorePointer final : public PropsWidget<IgnorePointer, SingleChildRenderObjectWidget, IgnorePointerProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

struct AbsorbPointerProps {
  KeyRef key;
  bool absorbing = true;
  WidgetPtr child;
};

class AbsorbPointer final : public PropsWidget<AbsorbPointer, SingleChildRenderObjectWidget, AbsorbPointerProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
