#pragma once

// The sharing page's view: the tab strip and the blocks of each tab, drawn from
// detail::SharingPageState (whose flows run there).

#include "app/pages/settings/sharing/state/sharing_page_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// Two equal tabs, "sharing_tab_outgoing" then "sharing_tab_incoming", each with a count
// bubble above zero (shares only, invitations do not count); key "sharing-tabs".
toolkit::ui::WidgetPtr sharingTabs(detail::SharingPageState& page);

// The shares-given tab: share loads, the shares and invitations (or the empty block), the
// guests' lock, the new-share button.
toolkit::ui::WidgetList outgoingSection(detail::SharingPageState& page);

// The shares-received tab: the shares (or the empty block) and the code button.
toolkit::ui::WidgetList incomingSection(detail::SharingPageState& page);

}  // namespace korvel::app
