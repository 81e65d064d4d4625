#pragma once

// AccountInfoWidget: the signed-in account's card on the settings page. A bordered card with
// curved corners: a row of a circular person avatar, the e-mail (bold, one line, ellipsised)
// with "client_id <id>" and "credits <currency> <total>" (green) wrapping beneath it, and a
// square sign-out button at the end (key "settings-logout-button", tooltip "logout"). Only
// when an e-mail change or an accounts action is given, a second row of action pills that
// share the width equally: "email_change_menu" (key "settings-email-change") and
// "accounts_title" (key "accounts-companies").
//
//   AccountInfoWidget::create({.info = info, .onLogout = signOut,
//                              .onEmailChange = openEmailChange, .onAccounts = openAccounts})

#include <functional>
#include <optional>

#include "app/models/account_info.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct AccountInfoWidgetProps {
  toolkit::ui::KeyRef key;
  // Required; the card draws nothing without it.
  std::optional<AccountInfo> info;
  std::function<void()> onLogout;
  // Optional: each action shows its pill only when given.
  std::function<void()> onEmailChange;
  std::function<void()> onAccounts;
};

class AccountInfoWidget final
    : public toolkit::ui::PropsWidget<AccountInfoWidget, toolkit::ui::StatelessWidget, AccountInfoWidgetProps> {
 public:
  static constexpr const char* kLogoutKey = "settings-logout-button";
  static constexpr const char* kEmailChangeKey = "settings-email-change";
  static constexpr const char* kAccountsKey = "accounts-companies";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
