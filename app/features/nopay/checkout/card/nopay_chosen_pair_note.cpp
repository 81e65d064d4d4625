/*
 * Draws the boxed price comparison for a pair route from two ready-made price texts, keeping no
 * state and choosing nothing itself.
 */
#include "app/features/nopay/checkout/card/nopay_chosen_pair_note.h"

#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

// The checkout card creates this note only when both prices are known, so the empty fallback for
// the pair price does not come into play there. Prices go into the sentence as they stand;
// currency and format are the caller's matter.
ui::WidgetPtr ChosenPairNote::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::white.withOpacity(0.04),
                                       .border = ui::Border::all({.color = KorvelPalette::white.withOpacity(0.12)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = ui::Text::create(
           {.data = texts.tr("nopay.a4.pair_two_chosen", {{"pair", props.pair.value_or("")}, {"one", props.one}}),
            .style = partText(KorvelPalette::muted, 14).withHeight(1.35)})});
}

}  // namespace korvel::app::detail
