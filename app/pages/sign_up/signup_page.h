#pragma once

// SignupPage: creates an e-mail account (or signs up with Google) and signs the user in at
// once. Pops with true after a sign-up. Opened from the sign-in screen (standalone false),
// choosing to sign in instead pops with the trimmed e-mail address, which the sign-in
// screen puts into its field; opened on its own (standalone true) it pushes the sign-in
// screen with the address and closes with true when that one signed in.
//
//   auto r = MyNavigator::pushToRight(context, SignupPage::kRouteName,
//                                     SignupPage::create({.initialEmail = email, .standalone = false}));
//
// The sign-up runs in an authentication attempt the screen owns (a second press while one
// runs does nothing; leaving cancels it). A registered address shows the translated
// "email_already_registered" and a button to sign in with it. Failures are recorded as
// "signup_failed" with their method and reason code.

#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SignupPageProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> initialEmail;
  // Opened on its own (the home screen, the test drive), not from the sign-in screen.
  bool standalone = true;
};

class SignupPage final : public toolkit::ui::PropsWidget<SignupPage, toolkit::ui::StatefulWidget, SignupPageProps> {
 public:
  static constexpr const char* kRouteName = "Sign Up";

  static toolkit::ui::KeyRef emailFieldKey();
  static toolkit::ui::KeyRef passwordFieldKey();
  static toolkit::ui::KeyRef confirmationFieldKey();
  static toolkit::ui::KeyRef signUpButtonKey();
  static toolkit::ui::KeyRef progressKey();
  static toolkit::ui::KeyRef errorKey();
  static toolkit::ui::KeyRef signInWithThisEmailKey();
  static toolkit::ui::KeyRef googleButtonKey();
  static toolkit::ui::KeyRef loginLinkKey();

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
