/*
 * Picks the pair-entry texts for the user's own or a neighbouring country and passes them, with
 * the caller's state and handler, to the shared toggle card, which does all the drawing and
 * chooses between switch and spinner.
 */
#include "app/features/nopay/settings/server_settings/nopay_pair_entry_card.h"

#include "app/features/nopay/settings/server_settings/nopay_settings_icons.h"
#include "app/features/nopay/settings/server_settings/nopay_toggle_card.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopayPairEntryCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::string title;
  // home is tested first, so with home true and country "Finland" the title is still the one for
  // the own country.
  if (props.home) {
    title = npTr(texts, "pair_toggle_title_home");
  } else if (!props.country.empty()) {
    title = npTr(texts, "pair_toggle_title_near", {{"country", props.country}});
  } else {
    // The named text has a place for the country, so an empty name gets a text of its own instead
    // of a gap.
    title = npTr(texts, "pair_toggle_title_near_plain");
  }
  return NopayToggleCard::create(
      {.keys = {.card = kKey, .title = kTitleKey, .applying = kApplyingKey, .spinner = kSpinnerKey,
                .toggle = kSwitchKey},
       .icon = nopay_settings_icons::entry,
       .title = std::move(title),
       .text = npTr(texts, props.home ? "pair_toggle_text_home" : "pair_toggle_text_near"),
       .applyingText = npTr(texts, "applying"),
       .value = props.value,
       .locked = props.locked,
       .applying = props.applying,
       .onChanged = props.onChanged});
}

}  // namespace korvel::app
