/*
 * Picks between the app's flag widget and a plain disc, both drawn at the size asked for.
 */
#include "app/features/nopay/flow_bc/kit/np_flag.h"

#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::ui::WidgetPtr npFlag(const std::string& code, double size) {
  // Length is the only test: "DE" goes on as "de", while "DEU" and "d" get the disc.
  if (code.size() == 2) {
    return ServicePlaceFlag::create({.countryCode = text::asciiLower(code),
                                     .size = size});
  }
  return ui::Container::create({
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .shape = ui::BoxShape::circle},
      .width = size,
      .height = size,
  });
}

}  // namespace korvel::app
