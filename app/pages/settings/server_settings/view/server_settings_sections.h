#pragma once

// The server settings page's own sections, each built from the page state; the page's build
// (server_settings_view.cpp) puts them in order with the embedded sections and the
// operations' widgets. A section that is not shown for the service gives null.

#include <optional>
#include <string>

#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Sections 1 to 6: the place header (or an outside server's address), the tier badge, the
// service number, the addresses and the paid-until or entry line with its actions.
toolkit::ui::WidgetList serverSettingsHeader(ServerSettingsState& page);

// The entry status line of an automatic pair entry; none when it has none.
std::optional<std::string> entryStatusText(const ServerSettingsState& page);
// The "pe_trial_button" for the trial and free kinds; null otherwise.
toolkit::ui::WidgetPtr entryStatusActions(ServerSettingsState& page);
// The speed limit a free pair entry shows: the current entry's, the free option's, else 10.
std::int64_t freeEntrySpeedLimitMbps(const EntryOptions& options);

// Section 7: the running-operation panel.
toolkit::ui::WidgetPtr operationPanelSection(ServerSettingsState& page);
// Section 8: the split exit panel with its steps.
toolkit::ui::WidgetPtr splitExitPanelSection(ServerSettingsState& page);
// Section 9: the share-load card.
toolkit::ui::WidgetPtr shareLoadSection(ServerSettingsState& page);
// Section 10: the company policy notice and the company speed limit note.
toolkit::ui::WidgetPtr companyNoticesSection(ServerSettingsState& page);
// Section 16: the guest banner.
toolkit::ui::WidgetPtr guestBannerSection(ServerSettingsState& page);

// Sections 15, 18 and 18a: the share tile, the protocol files tile and its upsell.
toolkit::ui::WidgetPtr shareTileSection(ServerSettingsState& page);
toolkit::ui::WidgetPtr protocolFilesSection(ServerSettingsState& page);
toolkit::ui::WidgetPtr protocolFilesUpsellSection(ServerSettingsState& page);

// Sections 20 and 21: the error lines and the redeploy status.
toolkit::ui::WidgetList errorLinesSection(ServerSettingsState& page);
toolkit::ui::WidgetPtr redeployStatusSection(ServerSettingsState& page);

// The location catalogue page for a new order, pushed under the route name.
void openNewOrder(ServerSettingsState& page, const char* routeName);

}  // namespace korvel::app
