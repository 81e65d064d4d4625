/*
 * Turns the engine's home view into plain strings and translation keys, with no widget involved.
 * The card's texts depend on the stage, while the trial row's lines depend on which place fields
 * are filled. Both functions are free of state, so the same view and offset give the same result.
 */
#include "app/features/nopay/home/items/nopay_item_texts.h"


#include "app/features/nopay/snackbars/nopay_snack.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

NopayCardTexts nopayCardTexts(const NopayHomeView& view) {
  NopayCardTexts t;
  // There is no default label, so a new stage must get its own case or the card is left with an
  // empty title key.
  switch (view.stage) {
    case NopayHomeStage::hidden:
    case NopayHomeStage::offer:
      t.titleKey = "nopay.home.offer_title";
      t.titleArgs = {{"minutes", std::to_string(view.minutes)}};
      t.actionKey = "nopay.home.start";
      break;
    case NopayHomeStage::picking: t.titleKey = "nopay.home.picking_title"; break;
    case NopayHomeStage::running:
      t.titleKey = "nopay.home.running_title";
      // An unset countdown counts as 0 seconds, so the title still gets its time argument.
      t.titleArgs = {{"time", NopaySnack::clockText(view.remainingSeconds.value_or(0))}};
      t.actionKey = "nopay.home.keep";
      t.showsPlace = true;
      break;
    case NopayHomeStage::vpnOff:
      t.titleKey = "nopay.home.vpn_off_title";
      t.actionKey = "nopay.home.turn_on";
      t.showsPlace = true;
      break;
    case NopayHomeStage::failed:
      t.titleKey = "nopay.home.failed_title";
      t.actionKey = "nopay.home.retry";
      break;
    case NopayHomeStage::offline:
      t.titleKey = "nopay.home.offline_title";
      t.actionKey = "nopay.home.retry";
      break;
    case NopayHomeStage::apiDown:
      t.titleKey = "nopay.home.api_down_title";
      t.actionKey = "nopay.home.retry";
      break;
    case NopayHomeStage::returnWindow:
      t.titleKey = "nopay.home.return_title";
      t.actionKey = "nopay.home.keep";
      t.showsPlace = true;
      break;
  }
  // A tested place that has no name yet is not shown.
  if (view.exit.countryName.empty() && view.exit.cityName.empty()) t.showsPlace = false;
  return t;
}

NopayTrialRowTexts nopayTrialRowTexts(const NopayHomeView& view, const time::UtcOffsetAt& offset) {
  NopayTrialRowTexts row;
  // Without a country name the title falls back to the code, for example "FI" in place of
  // "Finland".
  row.title = view.exit.countryName.empty() ? view.exit.country : view.exit.countryName;
  if (!view.exit.cityName.empty()) row.city = view.exit.cityName;
  if (view.isPair() && view.entry) {
    // The entry's city wins over its country: Almaty is shown, not Kazakhstan. With both empty,
    // entryCity stays unset.
    const std::string& entry = view.entry->cityName.empty() ? view.entry->countryName : view.entry->cityName;
    if (!entry.empty()) row.entryCity = entry;
  }
  // A code of any other length, such as "NLD", gives no flag.
  if (view.exit.country.size() == 2) row.flag = text::asciiLower(view.exit.country);
  if (view.endsAt) row.until = time::localClockText(*view.endsAt, offset);
  return row;
}

NopayTrialRowTexts nopayTrialRowTexts(const NopayHomeView& view) {
  return nopayTrialRowTexts(view, time::processUtcOffset);
}

}  // namespace korvel::app
