#pragma once

// The best-location page while the test runs and when it fails, and the summary of the
// download-speed check that heads the results:
//
//   measuringView(page, texts)        // phase measuring: progress and the locations so far,
//                                     // or the download progress while a download is under way
//   failureView(page, texts)          // phase failed: title, body, re-measure link
//   speedSummaryCard(page, texts)     // one row per measured download, with its status

#include "app/features/best_location/page/best_location_page_state.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::best_location_page {

toolkit::ui::WidgetPtr measuringView(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts);
toolkit::ui::WidgetPtr downloadProgress(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts);
toolkit::ui::WidgetPtr failureView(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts);
toolkit::ui::WidgetPtr speedSummaryCard(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app::best_location_page
