#pragma once

// LoginPage: the sign-in screen of a signed-out user: e-mail and password, the QR code for a
// phone that is already signed in, an approval on another signed-in device, or Google in the
// browser; it leads on to sign-up and to password reset. Pushed as a full screen under
// kRouteName, it pops with true after a sign-in and with nothing when the user leaves; shown
// as the application's first screen (nobody signed in) it has no back button and its close
// does nothing: the root shows the home screen once the sign-in is committed.
//
//   auto signedIn = MyNavigator::pushToRight<bool>(context, LoginPage::kRouteName, LoginPage::create({}));
//   LoginPage::create({.initialEmail = "a@b.org"});
//   LoginPage::create({.autoStart = LoginAutoStart::google});    // Google right after the first frame
//
// Every sign-in runs in an authentication attempt the screen owns: a second press while one
// runs does nothing, and leaving the screen cancels an attempt that has not committed, so
// its late answer signs nobody in. Failures are shown in place (under the sign-in button,
// or under the alternatives for the approval) and recorded as "login_failed" with their
// method and reason code.

#include <optional>
#include <string>

#include "app/models/login_auto_start.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct LoginPageProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> initialEmail;
  std::optional<LoginAutoStart> autoStart;
};

class LoginPage final : public toolkit::ui::PropsWidget<LoginPage, toolkit::ui::StatefulWidget, LoginPageProps> {
 public:
  static constexpr const char* kRouteName = "Login Page";
  static constexpr const char* kQrRouteName = "Login via QR Code";
  // The device name the TV layout's QR block gives its device link.
  static constexpr const char* kTvDeviceName = "Android TV";

  // Keys of the controls tests and flows look for.
  static toolkit::ui::KeyRef emailFieldKey();
  static toolkit::ui::KeyRef passwordFieldKey();
  static toolkit::ui::KeyRef signInButtonKey();
  static toolkit::ui::KeyRef progressKey();
  static toolkit::ui::KeyRef errorKey();
  static toolkit::ui::KeyRef approvalErrorKey();
  static toolkit::ui::KeyRef forgotPasswordKey();
  static toolkit::ui::KeyRef qrTileKey();
  static toolkit::ui::KeyRef approvalTileKey();
  static toolkit::ui::KeyRef googleButtonKey();
  static toolkit::ui::KeyRef signUpLinkKey();

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
