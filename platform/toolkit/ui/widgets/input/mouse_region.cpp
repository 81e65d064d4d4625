#include "platform/toolkit/ui/widgets/input/mouse_region.h"

#include "platform/toolkit/ui/widgets/input/mouse_region_tracker.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

namespace {

void configure(const MouseRegionProps& props, RenderMouseRegion& region) {
  region.onEnter = props.onEnter;
  region.onExit = props.onExit;
  region.onHover = props.onHover;
  region.cursor = props.cursor;
  region.setOpaque(props.opaque);
}

}  // namespace

RenderObjectPtr MouseRegion::createRenderObject(BuildContext& context) const {
  // The tracker starts watching the mouse once the first region exists.
  WidgetsBinding::of(context).service<MouseTracker>();
  auto region = std::make_shared<RenderMouseRegion>();
  configure(props, *region);
  return region;
}

void MouseRegion::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  configure(props, static_cast<RenderMouseRegion&>(renderObject));
}

}  // namespace korvel::toolkit::ui
