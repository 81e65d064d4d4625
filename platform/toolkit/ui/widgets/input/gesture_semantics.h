#pragma once

// GestureSemantics: the mark a GestureDetector leaves in the render tree to say which
// gestures it answers (a tap, a long press), for code that names what lies under a pointer
// or the focus (diagnostics, accessibility tools). It lays out, paints and hit-tests its
// child unchanged and adds nothing to the semantics tree.
//
//   GestureSemantics::create({.tap = true, .child = listener});
//   if (auto* mark = dynamic_cast<const RenderGestureSemantics*>(object)) mark->answersTap();

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

class RenderGestureSemantics final : public RenderProxyBox {
 public:
  RenderGestureSemantics(bool tap, bool longPress) : _tap(tap), _longPress(longPress) {}

  bool answersTap() const { return _tap; }
  bool answersLongPress() const { return _longPress; }
  void setGestures(bool tap, bool longPress) {
    _tap = tap;
    _longPress = longPress;
  }

 protected:
  std::string debugDescribeProperties() const override;

 private:
  bool _tap;
  bool _longPress;
};

struct GestureSemanticsProps {
  KeyRef key;
  bool tap = false;
  bool longPress = false;
  WidgetPtr child;
};

class GestureSemantics final : public PropsWidget<GestureSemantics, SingleChildRenderObjectWidget, GestureSemanticsProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
