#pragma once

// ResetPasswordPage: asks the backend to send a password-reset e-mail for an address
// (AuthCalls::requestPasswordReset). It tests the address only simply (an "@" and a "."),
// shows the backend's failure in place, and after a success shows the confirmation overlay
// ("password_reset_email_sent") and, once that has gone, takes the user back to the app's
// first screen. Pops without a result; leaving it while a request runs ignores the answer.
//
//   MyNavigator::pushToRight(context, ResetPasswordPage::kRouteName, ResetPasswordPage::create({}));

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ResetPasswordPageProps {
  toolkit::ui::KeyRef key;
};

class ResetPasswordPage final
    : public toolkit::ui::PropsWidget<ResetPasswordPage, toolkit::ui::StatefulWidget, ResetPasswordPageProps> {
 public:
  static constexpr const char* kRouteName = "Reset Password";
  static constexpr const char* kSuccessRouteName = "Password reset success";

  static toolkit::ui::KeyRef emailFieldKey();
  static toolkit::ui::KeyRef resetButtonKey();
  static toolkit::ui::KeyRef progressKey();
  static toolkit::ui::KeyRef errorKey();
  static toolkit::ui::KeyRef loginLinkKey();
  static toolkit::ui::KeyRef backButtonKey();

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
