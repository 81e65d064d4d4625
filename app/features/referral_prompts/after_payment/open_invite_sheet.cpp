/*
 * Opens the invite sheet on the navigator's own context and gives it a callback that hands each
 * event name with its properties to AppActionEvents. The session moves on to the sheet, and the
 * sheet's future is returned unchanged.
 */
#include "app/features/referral_prompts/after_payment/open_invite_sheet.h"

#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/share/invite_sheet/invite_friend_sheet.h"

namespace korvel::app {

toolkit::async::Future<std::optional<InviteSheetExit>> openInviteSheet(toolkit::ui::NavigatorState& navigator,
                                                                       const InviteOffer& offer,
                                                                       std::shared_ptr<InviteSheetSession> session) {
  return showInviteFriendSheet(navigator.context(), offer, std::move(session),
                               [](const std::string& name, const json::Json& properties) {
                                 AppActionEvents::send(name, properties);
                               });
}

}  // namespace korvel::app
