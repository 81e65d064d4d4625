#pragma once

// assetImage: an image of the app's asset bundle that is left out when it cannot be shown:
// without a bundle (a test world, a headless start before assets are found) the result is
// the empty box of the given width and height, as it is when the asset fails to load.
//
//   assetImage(context, "assets/icons/launch.png", {.width = 22, .height = 22})

#include <string>

#include "platform/toolkit/ui/widgets/images/image.h"

namespace korvel::app {

toolkit::ui::WidgetPtr assetImage(const toolkit::ui::BuildContext& context, std::string name,
                                  toolkit::ui::ImageProps props = {});

}  // namespace korvel::app
