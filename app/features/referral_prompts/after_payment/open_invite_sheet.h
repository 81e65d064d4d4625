#pragma once

// openInviteSheet: shows the invite-a-friend sheet for a prepared offer over the root
// navigator and answers how the user left it (none: a tap beside the sheet). The sheet sets
// the session's acted flag when the user copies or shares the link.
//
//   std::optional<InviteSheetExit> exit = co_await openInviteSheet(navigator, offer, session);

#include <memory>
#include <optional>

#include "app/services/checkout/referral/invite_offer.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

toolkit::async::Future<std::optional<InviteSheetExit>> openInviteSheet(toolkit::ui::NavigatorState& navigator,
                                                                       const InviteOffer& offer,
                                                                       std::shared_ptr<InviteSheetSession> session);

}  // namespace korvel::app
