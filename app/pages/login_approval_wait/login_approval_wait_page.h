#pragma once

// LoginApprovalWaitPage: what a signed-out device shows while another device of the account
// approves its sign-in. It starts a login approval for the e-mail address under a new sign-in
// attempt, shows the code (or the number to pick) with a countdown of the link's life, polls
// the link at its interval with one poll in flight, and shows the end states: approved
// (closes itself with true 900 ms later), denied, expired and failed, with ways to send
// again, to sign in with the password (closes with false) or to reset the password.
//
//   std::optional<bool> approved = co_await openLoginApprovalWait(context, email);
//
// Leaving the page cancels its attempt unless the sign-in was approved. Every reply is
// dropped once the page is gone, its start was superseded by a newer one, or its attempt is
// no longer current.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct LoginApprovalWaitPageProps {
  toolkit::ui::KeyRef key;
  std::string email;
};

class LoginApprovalWaitPage final
    : public toolkit::ui::PropsWidget<LoginApprovalWaitPage, toolkit::ui::StatefulWidget, LoginApprovalWaitPageProps> {
 public:
  static constexpr const char* kRouteName = "Login Approval Wait";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // Minutes, ":" and two-digit seconds; a negative count reads 0:00 (65 -> "1:05").
  static std::string clock(long long seconds);
};

// Pushes the page under "Login Approval Wait": true when approved, false when the user chose
// the password, none when it was closed otherwise.
toolkit::async::Future<std::optional<bool>> openLoginApprovalWait(toolkit::ui::BuildContext& context, std::string email);

}  // namespace korvel::app
