#include "app/features/assistant/zel_screen_openers.h"

#include <string>
#include <utility>

#include "app/features/assistant/transactions/zel_transactions_page.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/pages/settings/change_language/change_language_page.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/pages/settings_page/settings_page.h"
#include "app/pages/support/support_page.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ChangeLocationPageProps locationPicker(ZelScreenScope scope, bool findBest) {
  const AccountRequestScope account =
      scope.accountScope.value_or(captureAccountRequestScope(MyApiAccountClient::instance()));
  CurrencyTest isCurrent = scope.isCurrent;
  if (!isCurrent) isCurrent = [account] { return account.isCurrentNativeSession(); };
  return {.accountScope = account, .isCurrent = std::move(isCurrent), .findBestOnOpen = findBest};
}

}  // namespace

ui::WidgetPtr zelScreenPage(std::string_view screen, ZelScreenScope scope) {
  if (screen == SplitTunnelingPage::kScreenName) return SplitTunnelingPage::create({});
  if (screen == ZelTransactionsPage::kScreenName) return ZelTransactionsPage::create({});
  if (screen == "support") {
    return SupportPage::create(
        {.source = SupportSource::appZel, .text = "", .category = SupportCategory::connection});
  }
  if (screen == "language") return ChangeLanguagePage::create({});
  if (screen == "account") {
    // Signing out from the assistant's settings also stops the tunnel of the account.
    return SettingsPage::create({.onLogout = [] { MyVPN::disconnect({.source = DisconnectSource::zel}).ignore(); }});
  }
  if (screen == "catalog") return ChangeLocationPage::create(locationPicker(std::move(scope), false));
  if (screen == "best_location") return ChangeLocationPage::create(locationPicker(std::move(scope), true));
  return nullptr;
}

void pushZelScreen(ui::NavigatorState& navigator, std::string_view screen, ui::WidgetPtr page) {
  navigator.push(MyNavigator::rightRoute(std::string(screen), std::move(page))).ignore();
}

bool openZelScreen(ui::NavigatorState& navigator, std::string_view screen) {
  ui::WidgetPtr page = zelScreenPage(screen);
  if (!page) return false;
  pushZelScreen(navigator, screen, std::move(page));
  return true;
}

bool openZelScreen(std::string_view screen) {
  auto* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  if (navigator == nullptr) return false;
  return openZelScreen(*navigator, screen);
}

}  // namespace korvel::app
