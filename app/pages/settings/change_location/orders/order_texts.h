#pragma once

// Texts of the order flows: a translation with arguments in the page's language (the key
// itself, filled in, once the page is gone), and the "country · city" label of a location.

#include <string>

#include "app/pages/settings/change_location/state/change_location_state.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

std::string orderText(const ChangeLocationState& page, const std::string& key,
                      const toolkit::l10n::Args& args = {});

// The country label, " · " and the city label.
std::string locationLabel(const ChangeLocationState& page, const VpnCountry& country, const VpnCity& city);

}  // namespace korvel::app
