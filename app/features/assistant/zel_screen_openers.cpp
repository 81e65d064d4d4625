#include "app/features/assistant/zel_screen_openers.h"

#include <string>

#include "app/features/assistant/transactions/zel_transactions_page.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr zelScreenPage(std::string_view screen) {
  if (screen == SplitTunnelingPage::kScreenName) return SplitTunnelingPage::create({});
  if (screen == ZelTransactionsPage::kScreenName) return ZelTransactionsPage::create({});
  return nullptr;
}

bool openZelScreen(ui::NavigatorState& navigator, std::string_view screen) {
  ui::WidgetPtr page = zelScreenPage(screen);
  if (!page) return false;
  navigator.push(MyNavigator::rightRoute(std::string(screen), std::move(page))).ignore();
  return true;
}

bool openZelScreen(std::string_view screen) {
  auto* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  if (navigator == nullptr) return false;
  return openZelScreen(*navigator, screen);
}

}  // namespace korvel::app
