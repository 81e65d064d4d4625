#pragma once

// Small controls the sign-in, sign-up and password-reset screens share.
//
//   dimmedWhileBusy(_busy, tiles)                    // half opacity, no input while busy
//   ContinueWithGoogleButton::create({.key = key("login-google"), .onPressed = google})
//   authErrorText(error, key("login-error"))         // red, centred
//   authLinkRow(tr("don_t_have_an_account"), tr("sign_up"), openSignUp, key("login-sign-up"))

#include <functional>
#include <string>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// The widest the forms of the sign-in, sign-up and password-reset screens grow outside TV
// mode.
inline constexpr double kAuthFormMaxWidth = 480;

// `child` at half opacity and ignoring input while `busy`; as it is otherwise.
toolkit::ui::WidgetPtr dimmedWhileBusy(bool busy, toolkit::ui::WidgetPtr child);

// An error line under a form's button, in the app's error red.
toolkit::ui::WidgetPtr authErrorText(const std::string& text, toolkit::ui::KeyRef key);

// A question and the link that answers it, side by side and centred ("Don't have an
// account?" "Sign up").
toolkit::ui::WidgetPtr authLinkRow(const std::string& question, const std::string& link,
                                   std::function<void()> onPressed, toolkit::ui::KeyRef linkKey);

struct ContinueWithGoogleButtonProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onPressed;
};

// The white button with the Google logo ("assets/images/buttons/google.png") and the text
// "continue_with_google".
class ContinueWithGoogleButton final
    : public toolkit::ui::PropsWidget<ContinueWithGoogleButton, toolkit::ui::StatelessWidget,
                                      ContinueWithGoogleButtonProps> {
 public:
  static constexpr const char* kLogoAsset = "assets/images/buttons/google.png";
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 52;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
