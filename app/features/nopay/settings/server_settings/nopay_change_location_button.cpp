/*
 * Builds the row that leads to the change-location page and wraps it in three layers: press
 * handling, dimming and semantics. The enabled property drives all three, so the look, the
 * reaction to a press and what assistive technology is told stay in step. The widget keeps no
 * state; its owner decides when it is enabled and rebuilds it.
 */
#include "app/features/nopay/settings/server_settings/nopay_change_location_button.h"

#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using namespace nopay_kit;

ui::WidgetPtr NopayChangeLocationButton::build(ui::BuildContext& context) const {
  // An icon does not turn round with the text direction by itself here, so the chevron is chosen
  // by hand: left for right-to-left languages, right otherwise.
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  // The icons and gaps take a fixed 60 (20 + 12 + 8 + 20) and the label gets the rest, so a 300
  // wide row leaves it 240. A longer translation wraps to a second line and is then cut with an
  // ellipsis.
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 14})),
       .decoration = ui::BoxDecoration{.color = kAccent.withOpacity(0.14),
                                       .border = ui::Border::all(ui::BorderSide{.color = kAccent.withOpacity(0.6),
                                                                                .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
       .child = ui::Row::create(
           {.children = {ui::Icon::create({.icon = AppIcons::globe, .size = 20, .color = kText}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = npTr(ui::Localizations::of(context), "change_location"),
                                                    .style = kitText(15, kText, ui::FontWeight::w700),
                                                    .maxLines = 2,
                                                    .overflow = ui::TextOverflow::ellipsis})}),
                         ui::SizedBox::create({.width = 8}),
                         ui::Icon::create({.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight,
                                           .size = 20,
                                           .color = kMuted})}})});
  // Dimming alone would not stop a press, so a disabled button passes on an empty function in
  // place of the caller's.
  std::function<void()> onPressed = props.enabled ? props.onPressed : std::function<void()>();
  // The ring radius equals the radius of the box, so the ring follows its corners.
  return ui::Semantics::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .container = true,
       .button = true,
       .enabled = props.enabled,
       .child = ui::Opacity::create({.opacity = props.enabled ? 1.0 : 0.5,
                                     .child = pressable({.onPressed = std::move(onPressed), .ringRadius = kRadius},
                                                        std::move(face))})});
}

}  // namespace korvel::app::detail
