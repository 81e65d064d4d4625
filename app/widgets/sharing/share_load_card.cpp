/*
 * Builds a tinted card with a title and, depending on the props, a location name and a button to
 * buy more. The rows are gathered in a list first, so a part left out takes its spacing with it.
 * The card keeps no state, and a press goes straight to the caller's callback.
 */
#include "app/widgets/sharing/share_load_card.h"

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr ShareLoadCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // One tint colours the title at full strength, the border at 35 percent and the background at 10
  // percent.
  constexpr ui::Color kTint{0xFF7FD8C8};
  ui::WidgetList rows;
  rows.push_back(ui::Text::create({.data = texts.tr("share_load_title"),
                                   .style = ui::TextStyle{.color = kTint,
                                                          .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                          .fontSize = 15,
                                                          .fontWeight = ui::FontWeight::w600}}));
  // A missing name and an empty one are treated alike, so no blank line appears under the title.
  if (props.locationName && !props.locationName->empty()) {
    rows.push_back(ui::Text::create({.data = *props.locationName,
                                     .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                            .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                            .fontSize = 13}}));
  }
  // The callback decides whether the button exists: without one there is no button, not a disabled
  // one.
  if (props.onBuyMore) {
    rows.push_back(ui::SizedBox::create({.height = 8}));
    rows.push_back(UnderTextButton::create({.key = ui::ValueKey<std::string>::make(kBuyMoreKey),
                                            .label = texts.tr("share_load_buy_more"),
                                            .onPressed = props.onBuyMore}));
  }
  // A key from the caller wins over the default, so code that looks up kCardKey will not find a
  // card that was given its own.
  return ui::Container::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make(kCardKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = kTint.withOpacity(0.10),
                                       .border = ui::Border::all({.color = kTint.withOpacity(0.35)}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(rows)})});
}

}  // namespace korvel::app
