/*
 * Chooses between a country flag and a globe for a place, both drawn at the size the caller asks
 * for, with showsFlag making the choice.
 */
#include "app/features/autofix/page/solution/autofix_place_flag.h"

#include <string>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/solution/autofix_solution_icons.h"
#include "app/widgets/badges.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

// Only the length is tested: "de" and "DE" pass, while "" and "deu" lead to the globe.
bool showsFlag(const AutofixPlace& place) { return place.country.size() == 2; }

ui::WidgetPtr placeFlag(const AutofixPlace& place, double size) {
  if (showsFlag(place)) {
    // Lowercasing makes "DE" and "de" ask for the same flag.
    return ServicePlaceFlag::create({.key = ui::ValueKey<std::string>::make("autofix-flag"),
                                     .countryCode = text::asciiLower(place.country),
                                     .placeName = place.city,
                                     .size = size});
  }
  // Uses a key different from the flag's, so the two outcomes can be told apart. The globe fills
  // 70 % of the disc: 19.6 at size 28.
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make("autofix-globe"),
       .alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = kCardSurface,
                                       .border = ui::Border::all(ui::BorderSide{.color = kMuted, .width = 1}),
                                       .shape = ui::BoxShape::circle},
       .width = size,
       .height = size,
       .child = ui::Icon::create({.icon = icons::globe, .size = size * 0.7, .color = kSecondaryText})});
}

}  // namespace korvel::app::autofix_page
