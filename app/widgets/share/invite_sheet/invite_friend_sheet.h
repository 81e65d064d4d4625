#pragma once

// InviteFriendSheet: after a payment for a personal service, the sheet that offers to invite
// friends through the referral programme (key "invite-friend-sheet"): what the user earns
// per friend (and what the friend saves while a promotion runs), a tier line while a higher
// rate can be reached, the referral link with a copy button, a share button for the system
// share sheet, and the details and not-now buttons. Copy and share resolve the link first
// and act only while the sheet is shown and the account is unchanged; both mark the session
// as acted (a dismissed share does not) and send "invite_friend_copied" or
// "invite_friend_shared" with the offer's base properties. The sheet stays open after a
// copy or a share; it closes with an InviteSheetExit from its buttons.
//
//   auto exit = co_await showInviteFriendSheet(context, offer, session, AppActionEvents::send);

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/checkout/referral/invite_offer.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

using InviteEventSender = std::function<void(const std::string& name, const json::Json& properties)>;

struct InviteFriendSheetProps {
  toolkit::ui::KeyRef key;
  InviteOffer offer;
  std::shared_ptr<InviteSheetSession> session;
  InviteEventSender sendEvent;
};

class InviteFriendSheet final
    : public toolkit::ui::PropsWidget<InviteFriendSheet, toolkit::ui::StatefulWidget, InviteFriendSheetProps> {
 public:
  static constexpr const char* kKey = "invite-friend-sheet";
  static constexpr const char* kCloseKey = "invite-friend-close";
  static constexpr const char* kBodyKey = "invite-friend-body";
  static constexpr const char* kTiersKey = "invite-friend-tiers";
  static constexpr const char* kLinkKey = "invite-friend-link";
  static constexpr const char* kCopyKey = "invite-friend-copy";
  static constexpr const char* kCopiedKey = "invite-friend-copied";
  static constexpr const char* kShareKey = "invite-friend-share";
  static constexpr const char* kDetailsKey = "invite-friend-details";
  static constexpr const char* kNotNowKey = "invite-friend-not-now";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Shows the sheet from the bottom on the root navigator (scroll-controlled, transparent
// backdrop colour under its own panel); none when it was dismissed beside it or by back.
toolkit::async::Future<std::optional<InviteSheetExit>> showInviteFriendSheet(toolkit::ui::BuildContext& context,
                                                                            InviteOffer offer,
                                                                            std::shared_ptr<InviteSheetSession> session,
                                                                            InviteEventSender sendEvent);

}  // namespace korvel::app
