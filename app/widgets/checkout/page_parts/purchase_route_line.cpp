/*
 * Turns a list of route legs into a single row of flags, names and arrows, or into the plain label
 * when there are no legs. The naming rule lives in a free function that other code can call to get
 * the same text as the line.
 */
#include "app/widgets/checkout/page_parts/purchase_route_line.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr oneLine(std::string text) {
  return ui::Text::create({.data = std::move(text),
                           .style = partText(KorvelPalette::white, 14, ui::FontWeight::w600),
                           .softWrap = false,
                           .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

// Both fields are trimmed first, so a city of blanks counts as empty. If both are empty the result
// is an empty string.
std::string purchaseRouteLegName(const PurchaseRouteLeg& leg, bool single) {
  const std::string city(text::trim(leg.city));
  const std::string country(text::trim(leg.country));
  // A single Berlin, Germany gives "Germany · Berlin". Singapore in Singapore falls through to the
  // next line and gives "Singapore" once, and a city without a country stands alone with no
  // separator.
  if (single && !city.empty() && city != country) return country.empty() ? city : country + " · " + city;
  return city.empty() ? country : city;
}

ui::WidgetPtr PurchaseRouteLine::build(ui::BuildContext& context) const {
  // The arrow points the way the legs are read: to the left in right-to-left text.
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  ui::WidgetList parts;
  if (props.route.empty()) {
    parts.push_back(ui::Flexible::create({.child = oneLine(props.label)}));
  } else {
    // With several legs each name is shortened to its city, so two legs read as Berlin, arrow,
    // Paris.
    const bool single = props.route.size() == 1;
    for (std::size_t i = 0; i < props.route.size(); ++i) {
      const PurchaseRouteLeg& leg = props.route[i];
      // The arrow goes before every leg but the first, so three legs get two arrows and none
      // trails at the end.
      if (i > 0) {
        parts.push_back(ui::SizedBox::create({.width = 6}));
        parts.push_back(ui::Icon::create({.icon = rtl ? ui::Icons::arrowBack : AppIcons::arrowForward,
                                           .size = 14,
                                           .color = KorvelPalette::muted}));
        parts.push_back(ui::SizedBox::create({.width = 6}));
      }
      // The length is counted in code points, not bytes, and only after the text has proved to be
      // valid UTF-8. "de" gets a flag; an empty code or "deu" gets neither flag nor gap.
      if (text::isValidUtf8(leg.flag) && text::codePointCount(leg.flag) == 2) {
        parts.push_back(ServicePlaceFlag::create({.countryCode = leg.flag, .placeName = leg.country, .size = 18}));
        parts.push_back(ui::SizedBox::create({.width = 6}));
      }
      // Only the names are flexible, so in a tight row they shrink while flags and arrows keep
      // their size.
      parts.push_back(ui::Flexible::create({.child = oneLine(purchaseRouteLegName(leg, single))}));
    }
  }
  return ui::Semantics::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .container = true,
       .label = props.label,
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(parts)})});
}

}  // namespace korvel::app
