#pragma once

// BusinessAcceptPage: the screen a company invitation link leads to. The root opens it for
// the pending invitation token (route RouteLabels::kBusinessInviteRoute). It asks the company API
// for a preview of the invitation on behalf of the signed-in account and shows it as a
// company invitation card, through which the user joins or declines; a signed-out user is
// asked to sign in first. "Later" puts the invitation off. Once decided (or put off) the
// pending token is cleared and the page closes; the back control leaves it pending.
//
// The page belongs to the account revision its work started under: an account change (or
// another token) drops a running preview, resets the page and loads again.
//
//   BusinessAcceptPage::create({.token = token})   // on the "Business invitation" route
//
// Its wording is built in (Russian for a Russian app, English otherwise).

#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BusinessAcceptPageProps {
  toolkit::ui::KeyRef key;
  std::string token;
};

class BusinessAcceptPage final
    : public toolkit::ui::PropsWidget<BusinessAcceptPage, toolkit::ui::StatefulWidget, BusinessAcceptPageProps> {
 public:
  static constexpr const char* kScreenEvent = "business_invite";
  static constexpr const char* kPreviewPath = "/me/invitations/preview";
  static constexpr const char* kNoticeReason = "business_invitation_preview_failed";
  static constexpr const char* kErrorKey = "business-preview-error";
  static constexpr const char* kSignInKey = "business-invite-sign-in";
  static constexpr const char* kLaterKey = "business-invite-later";
  static constexpr const char* kLoadingKey = "business-invite-loading";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
