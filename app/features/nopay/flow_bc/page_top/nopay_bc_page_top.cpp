/*
 * Builds one row out of the brand text, which takes the free width, and a round close button of
 * fixed size. The props supply the close action and the keys, and the localizations reached
 * through the build context supply the button's spoken label. Nothing is stored between builds.
 */
#include "app/features/nopay/flow_bc/page_top/nopay_bc_page_top.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/page_top/nopay_page_look.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

ui::WidgetPtr NopayBcPageTop::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The brand is the same constant in every language, so only the close label goes through the
  // translations.
  ui::WidgetPtr brand = ui::Text::create({.data = kBrand,
                                          .style = kitText(13, kText.withOpacity(0.85), ui::FontWeight::w800)
                                                       .copyWith({.letterSpacing = 3.2}),
                                          .maxLines = 1});
  // closeKey sits on this circle, inside the pressable, so a tap aimed at the key lands on the
  // pressable around it.
  ui::WidgetPtr cross = ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(props.closeKey),
       .alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = kFaint,
                                       .border = ui::Border::all({.color = kCardBorder, .width = 1}),
                                       .shape = ui::BoxShape::circle},
       .width = kCloseSize,
       .height = kCloseSize,
       .child = ui::Icon::create({.icon = NopayPageLook::close, .size = 20, .color = kText})});
  // The expanded brand pushes the button to the row's end, which is the left edge in a
  // right-to-left language. The ring radius is half of kCloseSize, 40 / 2 = 20, so it stays in
  // step with the circle if the size changes.
  return ui::Row::create(
      {.key = props.key,
       .crossAxisAlignment = ui::CrossAxisAlignment::center,
       .children = {ui::Expanded::create({.child = std::move(brand)}),
                    pressable({.onPressed = props.onClose,
                               .ringRadius = kCloseSize / 2,
                               .semanticLabel = texts.tr("close")},
                              std::move(cross))}});
}

}  // namespace korvel::app
