#pragma once

// SettingsPage: the client's main settings screen (route name "Settings Page"). Top to
// bottom: the account block (the signed-in user's account card, or a sign-in button), the
// shortcuts into the account's features, the app, VPN and help groups and, signed in, the
// account deletion button. Most entries open a page or sheet of their own; the page itself
// owns the account block, the command-line control switch and the sign-out.
//
// It closes without a value when the user goes back, and with true after the account was
// deleted.
//
//   toolkit::async::Future<std::optional<bool>> closed = MyNavigator::pushToRight<bool>(
//       context, SettingsPage::kRouteName,
//       SettingsPage::create({.onLogout = [] { /* drop the service list, disconnect */ }}));

#include <functional>
#include <memory>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct SettingsPageProps {
  toolkit::ui::KeyRef key;
  // Called after a successful sign-out, and handed on to the accounts (business) page.
  std::function<void()> onLogout;
};

class SettingsPage final
    : public toolkit::ui::PropsWidget<SettingsPage, toolkit::ui::StatefulWidget, SettingsPageProps> {
 public:
  static constexpr const char* kRouteName = "Settings Page";
  static constexpr const char* kScreenName = "settings";

  using PropsWidget::PropsWidget;
  // Defined with the page state (settings_page_state.cpp).
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // True where the Draxo protocol runs on this platform: the battery saver entry exists and
  // its state is loaded only then.
  static bool batterySaverOffered();
};

}  // namespace korvel::app
