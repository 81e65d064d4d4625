/*
 * Lays out the offer as one gesture detector around a tinted, outlined box, with the bolt at the
 * start and two lines of text beside it. The card keeps no state: the offer's line arrives
 * finished in the props, while the call under it is looked up here in the page's language. Nothing
 * inside the box handles taps itself, so a tap on it goes to the caller's handler.
 */
#include "app/features/nopay/checkout/card/nopay_shared_exit_card.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

ui::WidgetPtr NopaySharedExitCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Forward points to the end of the line: left in a right-to-left layout.
  const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
  const ui::Color accent = KorvelPalette::accent;
  // Column and inner row shrink to their content. The Flexible lets a long translation of the call
  // wrap in the width left by the 4-wide gap and the 16-wide arrow, where a bare text could
  // overflow the row.
  ui::WidgetPtr words = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Text::create({.data = props.line, .style = partText(KorvelPalette::white, 15, ui::FontWeight::w700)}),
                    ui::SizedBox::create({.height = 4}),
                    ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                     .children = {ui::Flexible::create({.child = ui::Text::create(
                                                                            {.data = texts.tr("nopay.a4.shared_exit_cta"),
                                                                             .style = partText(accent, 14, ui::FontWeight::w600)})}),
                                                  ui::SizedBox::create({.width = 4}),
                                                  ui::Icon::create({.icon = rtl ? ui::Icons::arrowBack : AppIcons::arrowForward,
                                                                    .size = 16,
                                                                    .color = accent})}})}});
  // Opaque hit testing makes the padding and the gaps take taps too, not just the text and icons.
  // Expanded gives the words the width left after the 22-wide bolt and the 12-wide gap, so a long
  // offer line wraps instead of running past the border.
  return ui::GestureDetector::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .onTap = props.onTap,
       .behavior = ui::HitTestBehavior::opaque,
       .child = ui::Container::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})),
            .decoration = ui::BoxDecoration{.color = accent.withOpacity(0.08),
                                            .border = ui::Border::all({.color = accent}),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
            .child = ui::Row::create({.children = {ui::Icon::create({.icon = AppIcons::bolt, .size = 22, .color = accent}),
                                                   ui::SizedBox::create({.width = 12}),
                                                   ui::Expanded::create({.child = words})}})})});
}

}  // namespace korvel::app::detail
