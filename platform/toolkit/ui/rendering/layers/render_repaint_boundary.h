#pragma once

// RenderRepaintBoundary: a proxy box that is a repaint boundary (render_object.h): its
// child paints into a layer of its own, retained in the frame while nothing under it is
// marked, so a change under it repaints its region alone and a change elsewhere leaves it
// untouched. Worth it around a part that repaints often (an animation, a list row) or
// costs much to paint and seldom changes.

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderRepaintBoundary final : public RenderProxyBox {
 public:
  RenderRepaintBoundary() { setIsRepaintBoundary(true); }
};

}  // namespace korvel::toolkit::ui
