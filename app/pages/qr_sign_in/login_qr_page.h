#pragma once

// LoginQrPage: sign-in by scanning a QR code with a phone that is already signed in. It shows
// the QR sign-in block (TvQrSignIn in its page layout, named after this device) under a title
// and a short explanation, and a button back to the password. Pops with true once the phone
// approved (the tokens are committed by then), with false for the password button or the
// close control.
//
//   auto done = MyNavigator::pushToRight<bool>(context, LoginPage::kQrRouteName, LoginQrPage::create({}));

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct LoginQrPageProps {
  toolkit::ui::KeyRef key;
};

class LoginQrPage final : public toolkit::ui::PropsWidget<LoginQrPage, toolkit::ui::StatefulWidget, LoginQrPageProps> {
 public:
  static toolkit::ui::KeyRef contentKey();
  static toolkit::ui::KeyRef passwordButtonKey();

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
