#pragma once

// What the free VPN page shows for its state: the top bar with the back button and the title
// "FREE", then one scrolling column: a progress bar while loading, the signed-out panel, the
// load failure with its retry, the unavailable panel, or the form (introduction, period
// status, offers, home country, route, comparison, delete), and below the form the bottom
// bar with the notice or the problem and the primary button.
//
//   return buildFreeVpnPage(page, context);      // the state's build
//
// The controls change the state inside one redraw (route/free_route_edits.h) or start the
// actions of connect/.

#include <string>

#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Element keys of the page's controls.
inline constexpr const char* kFreePrimaryKey = "free-vpn-primary";
inline constexpr const char* kFreeNoticeKey = "free-notice";
inline constexpr const char* kFreeDeleteKey = "free-vpn-delete-button";
inline constexpr const char* kFreeDomainsKey = "free-split-domains";

toolkit::ui::WidgetPtr buildFreeVpnPage(FreeVpnPageState& page, toolkit::ui::BuildContext& context);

// The route panel's items (title, no-seats card, exit, entry switch and selector, Russian
// entry cities, split).
toolkit::ui::WidgetList freeRouteChildren(FreeVpnPageState& page, toolkit::ui::BuildContext& context);

// The element key of a control.
toolkit::ui::KeyRef freeKey(const std::string& name);

}  // namespace korvel::app
