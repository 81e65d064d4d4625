/*
 * Draws an exit as a globe or as a place flag in a given size, the flag with the place's title in
 * the current language as its spoken label.
 */
#include "app/widgets/split_exit/badges/vpn_split_exit_mark.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr VpnSplitExitMark::build(ui::BuildContext& context) const {
  // An exit without a service has no place to show, so it gets the globe too, even if it isn't
  // marked direct. The globe gets no Semantics label here.
  if (props.exit.direct || !props.exit.service) {
    return ui::SizedBox::create(
        {.width = props.size,
         .height = props.size,
         .child = ui::Icon::create({.icon = AppIcons::globe, .size = props.size, .color = KorvelPalette::caption})});
  }
  const ServiceLocationLabel label = *props.exit.label(ui::Localizations::of(context).languageCode());
  return ui::Semantics::create(
      {.label = label.title,
       .child = ServicePlaceFlag::create({.countryCode = label.flagCode, .placeName = label.title, .size = props.size})});
}

}  // namespace korvel::app
