/*
 * Builds the free-offer button and its subtitle as a stateless column. Both texts branch on the
 * same optional limits, so each is either filled in with a number from the limits or falls back to
 * its plain variant. The widget keeps nothing between builds; a change of action or limits shows
 * when the parent passes new props.
 */
#include "app/widgets/checkout/page_parts/free_activation_entry.h"

#include <string>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr FreeActivationEntry::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The limits are dereferenced only inside the branch that has tested them. A rateMbps of 10, for
  // example, reaches the translation as the string "10" for its {rate} placeholder.
  const std::string label = props.limits ? texts.tr("free_entry_button", {{"rate", std::to_string(props.limits->rateMbps)}})
                                         : texts.tr("free_entry_button_plain");
  // Stretch makes the button and the subtitle take the column's full width, while the minimum main
  // size keeps the column only as tall as its children.
  return ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {TextByIconButton::create({.key = ui::ValueKey<std::string>::make(kButtonKey),
                                              .label = label,
                                              .onPressed = props.onPressed,
                                              .height = 48,
                                              .fontSize = 15,
                                              .backgroundColor = KorvelPalette::darkSurface,
                                              .borderColor = KorvelPalette::accent,
                                              .fit = true}),
                    ui::SizedBox::create({.height = 6}),
                    BodySimpleText::create({.text = props.limits ? texts.tr("free_offer_subtitle",
                                                                              {{"clients", std::to_string(props.limits->maxClients)}})
                                                          : texts.tr("free_offer_subtitle_plain"),
                                            .color = KorvelPalette::muted,
                                            .fontSize = 12})}});
}

}  // namespace korvel::app
