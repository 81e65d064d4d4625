/*
 * Builds a small bordered pill with a flag and a label naming a country. The code picks the flag
 * and the name picks the text, independently of each other, so a known code without a name still
 * goes to the flag while the label says the country is unknown.
 */
#include "app/features/nopay/flow_b/quiz_page/nopay_country_chip.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

// Align lets the pill be narrower than the space it is given, and the row's min size makes it
// shrink to its content. Flexible then caps the label at the width left beside the flag, so a long
// name ends in an ellipsis instead of overflowing. The corner radius is half of kHeight, 15 for
// 30, which makes the ends fully round.
ui::WidgetPtr NopayCountryChip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // An empty name has its own text, because the usual one would be left with a gap where the
  // country belongs.
  const std::string label = props.country.empty() ? npBcTr(texts, "quiz_country_unknown")
                                                  : npBcTr(texts, "quiz_country", {{"country", props.country}});
  // Only as wide as its content, at most the row.
  return ui::Align::create(
      {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
       .child = ui::Container::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::only({.start = 7, .end = 12})),
            .decoration = ui::BoxDecoration{.color = kFaint,
                                            .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kHeight / 2))},
            .height = kHeight,
            .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .children = {npFlag(props.code, 16), ui::SizedBox::create({.width = 8}),
                                                   ui::Flexible::create({.child = ui::Text::create(
                                                                             {.data = label,
                                                                              .style = kitText(13, kText, ui::FontWeight::w600),
                                                                              .maxLines = 1,
                                                                              .overflow = ui::TextOverflow::ellipsis})})}})})});
}

}  // namespace korvel::app
