/*
 * Fills the shared toggle card with the local-direct texts, icon and element keys, and passes
 * state and callback through unchanged.
 */
#include "app/features/nopay/settings/server_settings/nopay_local_direct_card.h"

#include "app/features/nopay/settings/server_settings/nopay_settings_icons.h"
#include "app/features/nopay/settings/server_settings/nopay_toggle_card.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopayLocalDirectCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Title, badge and text can each be replaced through the props on their own. The country goes
  // only into the default text, so a caller that supplies its own text must put the name in
  // itself.
  return NopayToggleCard::create(
      {.keys = {.card = kKey, .applying = kApplyingKey, .spinner = kSpinnerKey, .toggle = kSwitchKey},
       .icon = nopay_settings_icons::route,
       .title = props.title.value_or(npTr(texts, "local_direct_title")),
       .badge = props.badge.value_or(npTr(texts, "recommended")),
       .text = props.text.value_or(npTr(texts, "local_direct_text", {{"country", props.country}})),
       .applyingText = npTr(texts, "applying"),
       .value = props.value,
       .locked = props.locked,
       .applying = props.applying,
       .onChanged = props.onChanged});
}

}  // namespace korvel::app
