#pragma once

// The screens the approval pages and the sign-up screen open but do not own: the
// password-reset screen ("Reset Password") and the sign-in screen ("Login Page"). The root's
// services set the builders at start; unset, the buttons that open them do nothing.

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ApprovalScreenLinks {
  static constexpr const char* kResetPasswordRoute = "Reset Password";
  static constexpr const char* kSignInRoute = "Login Page";

  // The password-reset screen.
  std::function<toolkit::ui::WidgetPtr()> passwordResetPage;
  // The sign-in screen with its e-mail field filled (empty: left empty); it closes with
  // true after a sign-in.
  std::function<toolkit::ui::WidgetPtr(const std::string& email)> signInPage;

  static ApprovalScreenLinks& instance() {
    static ApprovalScreenLinks links;
    return links;
  }
};

}  // namespace korvel::app
