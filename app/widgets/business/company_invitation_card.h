#pragma once

// CompanyInvitationCard: one pending company invitation offered to the signed-in user, with
// "Accept" (after an explicit consent dialog) and "Decline" (at once). Accepting claims the
// invitation ("/me/invitations/claim" with the consent), declining sends
// "/me/invitations/<id>/decline"; after either the business state loads again and the
// optional completion runs. The card belongs to the account it was made for: once the
// account revision changes it shows nothing and does nothing, so a parent keys it with the
// revision and the invitation's id (or token) to have a new account get a new card.
//
//   CompanyInvitationCard::create({.key = ValueKey<std::string>::make(revision + ":" + id),
//                                  .invitation = invitation, .onDone = finish})
//
// Its wording is built in (Russian for a Russian app, English otherwise).

#include <functional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct CompanyInvitationCardProps {
  toolkit::ui::KeyRef key;
  // One invitation of the business state, or a preview: its "id" and "data" "company_name".
  json::Json invitation;
  // Run after a successful claim or decline while the card is still current.
  std::function<void()> onDone;
};

class CompanyInvitationCard final
    : public toolkit::ui::PropsWidget<CompanyInvitationCard, toolkit::ui::StatefulWidget, CompanyInvitationCardProps> {
 public:
  static constexpr const char* kAcceptKey = "business-invitation-accept";
  static constexpr const char* kDeclineKey = "business-invitation-decline";
  static constexpr const char* kErrorKey = "business-invitation-error";
  static constexpr const char* kJoinKey = "business-invitation-join";
  static constexpr const char* kCancelKey = "business-invitation-cancel";
  static constexpr const char* kOkKey = "business-invitation-ok";
  static constexpr const char* kNoticeReason = "business_invitation_action_failed";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // "data" "company_name" as text; empty when missing or not text.
  static std::string companyOf(const json::Json& invitation);
  // "id" as text; empty when missing.
  static std::string idOf(const json::Json& invitation);
};

}  // namespace korvel::app
