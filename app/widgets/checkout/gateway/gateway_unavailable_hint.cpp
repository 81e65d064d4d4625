/*
 * Builds a centred text button that tells of a payment method in a plain sentence and ends in an
 * underlined link text. Both parts are spans of one label, so a tap on either calls the same onTap
 * handler, and the underline is only a matter of looks.
 */
#include "app/widgets/checkout/gateway/gateway_unavailable_hint.h"

#include <string>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr GatewayUnavailableHint::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ui::TextStyle plain{.color = KorvelPalette::warning, .fontFamily = KorvelPalette::kFontFamily, .fontSize = 14};
  // Copied before the changes, so the link keeps the colour, font and size of the sentence and
  // differs only in weight and underline.
  ui::TextStyle link = plain;
  link.fontWeight = ui::FontWeight::w600;
  link.decoration = ui::TextDecoration::underline;
  // A key from the caller wins; without one the button gets kKey, so it can be found either way.
  // The key sits on the button itself, not on the Center around it.
  return ui::Center::create(
      {.child = ui::TextButton::create(
           {.key = props.key ? props.key : ui::ValueKey<std::string>::make(kKey),
            .onPressed = props.onTap,
            .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::warning},
            .child = ui::Text::create({.span = ui::TextSpan{.children = {ui::TextSpan{.text = texts.tr("checkout_gateway_hint", {{"method", props.method}}) + " · ",
                                                                                      .style = plain},
                                                                         ui::TextSpan{.text = texts.tr("checkout_gateway_hint_more"),
                                                                                      .style = link}}},
                                       .textAlign = ui::TextAlign::center})})});
}

}  // namespace korvel::app
