#pragma once

// Small builders the free page's view files share: texts, the action and edit wrappers that
// reach the state only while it is mounted, and the page's direct-sites card.

#include <functional>
#include <string>

#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::free_view {

using PageAction = std::function<void(FreeVpnPageState&)>;

// Runs the action on the page while it is mounted.
std::function<void()> act(FreeVpnPageState& page, PageAction action);
// Applies the change inside one redraw while the page is mounted.
std::function<void()> edit(FreeVpnPageState& page, PageAction change);

toolkit::ui::WidgetPtr text(const std::string& value, double size, toolkit::ui::Color color,
                            toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400, const std::string& key = "");

}  // namespace korvel::app::free_view
