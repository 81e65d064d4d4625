#pragma once

// The intro view of the best-location page (phase intro: before the first test and after a
// cancelled one): the mode cards, the download-speed option, the locations measured earlier,
// the setup status line, the home-direct card, the benefits of the mode and the start
// button. The setup status line is also the preparing view's.
//
//   introView(page, context, texts)
//   setupStatusLine(page, texts)                 // "best-location-preparing"

#include "app/features/best_location/page/best_location_page_state.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::best_location_page {

toolkit::ui::WidgetPtr introView(detail::BestLocationPageState& page, toolkit::ui::BuildContext& context,
                                 const toolkit::l10n::Localizations& texts);

// While preparing: a spinner and "best_location_preparing"; after a failed setup the
// failure text (reported once per failed acceptance when seen) and the try-again button.
toolkit::ui::WidgetPtr setupStatusLine(detail::BestLocationPageState& page, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app::best_location_page
