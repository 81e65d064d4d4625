/*
 * Assembles the route block from one or two rows inside a bordered container. The first row
 * delegates the route itself to PurchaseRouteLine and adds a change button on demand; the second
 * appears only for a direct country and carries the switch. The banner is stateless: taps and
 * switch changes go straight to the caller's callbacks, and the caller must rebuild it with the
 * new localDirect for the switch and the text colour to follow.
 */
#include "app/widgets/checkout/page_parts/purchase_route_banner.h"

#include <utility>

#include "app/widgets/badges.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PurchaseRouteBanner::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Expanded takes all the width the change button leaves, which pushes that button to the far
  // end. Align then keeps the route line, which is only as wide as its parts, at the reading
  // start: left in left-to-right text, right in right-to-left text.
  ui::WidgetList first{ui::Expanded::create(
      {.child = ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                   .child = PurchaseRouteLine::create({.route = props.route, .label = props.locationLabel})})})};
  // The gap is added together with the button, so without an action the route line gets the whole
  // width.
  if (props.onChange) {
    first.push_back(ui::SizedBox::create({.width = 8}));
    first.push_back(ui::TextButton::create(
        {.key = ui::ValueKey<std::string>::make(kChangeKey),
         .onPressed = props.onChange,
         .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::accent,
                                  .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 0}),
                                  .minWidth = 0,
                                  .minHeight = 32},
         .child = ui::Text::create({.data = texts.tr("pending_order_card_change"),
                                    .style = partText(KorvelPalette::accent, 13, ui::FontWeight::w600)})}));
  }
  // The first row is always present; its children are moved in, so the list must be complete by
  // this point.
  ui::WidgetList lines{ui::Row::create({.children = std::move(first)})};
  // The gap above belongs to the second row and is left out with it, so a banner without a direct
  // country has no empty space at the bottom.
  if (props.directCountry) {
    const DirectCountry& country = *props.directCountry;
    lines.push_back(ui::SizedBox::create({.height = 8}));
    // The text between flag and switch takes the remaining width and is cut with an ellipsis, so a
    // long country name cannot push the switch out of the row. The name is joined to the
    // translated text after ": ", and localDirect picks only the colour, never the wording.
    lines.push_back(ui::Row::create(
        {.children = {ServicePlaceFlag::create({.countryCode = country.code, .placeName = country.name, .size = 20}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.data = texts.tr("purchase_local_sites_direct") + ": " + country.name,
                                                 .style = partText(props.localDirect ? KorvelPalette::white
                                                                                      : KorvelPalette::dimCaption,
                                                                    13),
                                                 .softWrap = false,
                                                 .maxLines = 1,
                                                 .overflow = ui::TextOverflow::ellipsis})}),
                      ui::Switch::create({.key = ui::ValueKey<std::string>::make(kLocalDirectKey),
                                          .value = props.localDirect,
                                          .onChanged = props.onLocalDirectChanged,
                                          .activeColor = KorvelPalette::accent})}}));
  }
  // Stretch gives both rows the full inner width, which their expanded children share out.
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(lines)})});
}

}  // namespace korvel::app
