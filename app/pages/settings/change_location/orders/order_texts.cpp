/*
 * Texts are looked up through the page's context while it is mounted; after that formatMessage
 * fills the arguments into the key itself, so a late caller still gets a string.
 */
#include "app/pages/settings/change_location/orders/order_texts.h"

#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

std::string orderText(const ChangeLocationState& page, const std::string& key, const toolkit::l10n::Args& args) {
  if (!page.mounted()) return toolkit::l10n::formatMessage(key, args);
  return toolkit::ui::Localizations::of(page.context()).tr(key, args);
}

std::string locationLabel(const ChangeLocationState& page, const VpnCountry& country, const VpnCity& city) {
  return page.countryLabel(country) + " \u00B7 " + page.cityLabel(city);
}

}  // namespace korvel::app
