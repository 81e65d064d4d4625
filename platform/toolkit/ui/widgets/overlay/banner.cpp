#include "platform/toolkit/ui/widgets/overlay/banner.h"

#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"

namespace korvel::toolkit::ui {

OverlayEntryPtr showBanner(const BuildContext& context, BannerOptions options) {
  OverlayState& overlay = Overlay::of(context, options.rootOverlay);
  WidgetBuilder builder = std::move(options.builder);
  auto entry = OverlayEntry::make({.builder = [builder](BuildContext& inner) -> WidgetPtr {
                                     // Full width at the top; the rest of the entry takes no presses.
                                     return Stack::create({.children = {Positioned::create(
                                         {.left = 0, .top = 0, .right = 0,
                                          .child = SafeArea::create({.bottom = false, .child = builder ? builder(inner) : nullptr})})}});
                                   },
                                   .debugLabel = options.debugLabel});
  overlay.insert(entry);
  return entry;
}

}  // namespace korvel::toolkit::ui
