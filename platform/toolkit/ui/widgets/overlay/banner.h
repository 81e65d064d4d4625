#pragma once

// showBanner: a banner over the whole app (every route, dialogs included): an overlay
// entry at the top of the root overlay, kept clear of the status bar. Presses outside the
// banner go to what is under it.
//
//   OverlayEntryPtr banner = showBanner(context, {.builder = [](BuildContext&) { return offlineNotice(); }});
//   ...
//   banner->remove();
//
// Routes pushed later go under it (the navigator inserts above its own top route).

#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/overlay/overlay.h"

namespace korvel::toolkit::ui {

struct BannerOptions {
  WidgetBuilder builder;
  // The outermost overlay (above every navigator) rather than the nearest.
  bool rootOverlay = true;
  std::string debugLabel = "banner";
};

OverlayEntryPtr showBanner(const BuildContext& context, BannerOptions options);

}  // namespace korvel::toolkit::ui
