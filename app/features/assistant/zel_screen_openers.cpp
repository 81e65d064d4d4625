#include "app/features/assistant/zel_screen_openers.h"

#include <string>
#include <utility>

#include "app/features/assistant/transactions/zel_transactions_page.h"
#include "app/features/assistant/screen_routes.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/features/change_location/change_location_route.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/navigation/app_routes.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ChangeLocationRoute locationPicker(ZelScreenScope scope, bool findBest) {
  const AccountRequestScope account =
      scope.accountScope.value_or(captureAccountRequestScope(MyApiAccountClient::instance()));
  CurrencyTest isCurrent = scope.isCurrent;
  if (!isCurrent) isCurrent = [account] { return account.isCurrentNativeSession(); };
  return {.accountScope = account, .isCurrent = std::move(isCurrent), .findBestOnOpen = findBest};
}

}  // namespace

ui::WidgetPtr zelScreenPage(std::string_view screen, ZelScreenScope scope) {
  if (screen == "split_tunneling") return AppRoutes::page(app_route::splitTunneling);
  if (screen == ZelTransactionsPage::kScreenName) return ZelTransactionsPage::create({});
  if (screen == "support") {
    return AppRoutes::page(app_route::support,
                           SupportRoute{.source = SupportSource::appZel, .text = "", .category = SupportCategory::connection});
  }
  if (screen == "language") return AppRoutes::page(app_route::changeLanguage);
  if (screen == "account") {
    // Signing out from the assistant's settings also stops the tunnel of the account.
    return AppRoutes::page(app_route::settings, SettingsRoute{.onLogout = [] {
                             MyVPN::disconnect({.source = DisconnectSource::zel}).ignore();
                           }});
  }
  if (screen == "catalog") return AppRoutes::page(app_route::changeLocation, locationPicker(std::move(scope), false));
  if (screen == "best_location") {
    return AppRoutes::page(app_route::changeLocation, locationPicker(std::move(scope), true));
  }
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
