#include "app/widgets/checkout/page_parts/crypto_how_to.h"

#include <string>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr CryptoHowTo::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList rows{ui::Text::create(
      {.data = texts.tr("crypto_how_to_title"), .style = partText(KorvelPalette::white, 14, ui::FontWeight::w700)})};
  for (int step = 1; step <= 3; ++step) {
    rows.push_back(ui::SizedBox::create({.height = 8}));
    rows.push_back(ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {ui::Container::create(
                          {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                           .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.2),
                                                           .shape = ui::BoxShape::circle},
                           .width = 22,
                           .height = 22,
                           .child = ui::Text::create({.data = std::to_string(step),
                                                      .style = partText(KorvelPalette::caption, 12, ui::FontWeight::w700)})}),
                      ui::SizedBox::create({.width = 10}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.data = texts.tr("crypto_how_to_step_" + std::to_string(step)),
                                                 .style = partText(KorvelPalette::muted, 13)})})}}));
  }
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(rows)})});
}

}  // namespace korvel::app
