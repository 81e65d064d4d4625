#pragma once

// The single-mode results of the best-location page: the best locations abroad as choice
// rows ("best-location-choice-<location>"), an owned location nearly as fast as the best
// ("best-location-owned-fit"), the home-direct note, the switch to pair mode and the
// re-measure link. A tap hands the location to the opener: onUseOwned for an owned one,
// onPickNew otherwise.
//
//   singleView(page, context, texts)

#include "app/features/best_location/page/best_location_page_state.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::best_location_page {

toolkit::ui::WidgetPtr singleView(detail::BestLocationPageState& page, toolkit::ui::BuildContext& context,
                                  const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app::best_location_page
