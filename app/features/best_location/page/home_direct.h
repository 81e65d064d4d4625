#pragma once

// The home-direct option of the best-location page: the home country reached directly
// instead of through the chosen locations. Both forms read and set the page's one switch.
//
//   homeDirectCard(page, *page.home(), texts)   // before the results ("best-location-home-direct")
//   homeDirectNote(page, texts)                 // inside the results; a zero-size box without a home

#include "app/features/best_location/page/best_location_page_state.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::best_location_page {

toolkit::ui::WidgetPtr homeDirectCard(detail::BestLocationPageState& page, const DirectCountry& home,
                                      const toolkit::l10n::Localizations& texts);

toolkit::ui::WidgetPtr homeDirectNote(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app::best_location_page
