#pragma once

// MouseRegion: reacts to a mouse (or pen) moving over its child without pressing: enter,
// exit and hover callbacks and the cursor to show.
//
//   MouseRegion::create({.cursor = MouseCursor::resizeUpDown,
//                        .onEnter = [&](const PointerEvent&) { setState([&] { _hover = true; }); },
//                        .onExit = [&](const PointerEvent&) { setState([&] { _hover = false; }); },
//                        .child = island});
//
// The binding's MouseTracker (mouse_region_tracker.h) decides which regions the mouse is
// in, on every mouse event and again after every frame (a region that moves under a still
// mouse, or appears there, gets its enter; one that moves away its exit). A region removed
// from the tree gets no exit. Touch pointers never hover.
//
// opaque (the default): regions behind this one (earlier siblings in a stack) are not
// entered while the mouse is over this one, and presses do not reach them either; with
// opaque false both pass through.

#include <functional>

#include "platform/toolkit/ui/rendering/pointer/render_pointer_listener.h"
#include "platform/toolkit/ui/widgets/input/mouse_cursor.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

class RenderMouseRegion final : public RenderProxyBoxWithHitTestBehavior {
 public:
  using Callback = std::function<void(const PointerEvent&)>;

  RenderMouseRegion() : RenderProxyBoxWithHitTestBehavior(HitTestBehavior::opaque) {}

  Callback onEnter;
  Callback onExit;
  Callback onHover;
  MouseCursor cursor = MouseCursor::defer;

  void setOpaque(bool opaque) { setBehavior(opaque ? HitTestBehavior::opaque : HitTestBehavior::translucent); }
};

struct MouseRegionProps {
  KeyRef key;
  std::function<void(const PointerEvent&)> onEnter;
  std::function<void(const PointerEvent&)> onExit;
  std::function<void(const PointerEvent&)> onHover;
  MouseCursor cursor = MouseCursor::defer;
  bool opaque = true;
  WidgetPtr child;
};

class MouseRegion final : public PropsWidget<MouseRegion, SingleChildRenderObjectWidget, MouseRegionProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
