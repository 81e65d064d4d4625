// The pages and sheets the settings page opens itself, and what it does once they close
// while it is still shown. The plain entries that await nothing open through _open.

#include <any>

#include "app/features/notifications_settings/notifications_page.h"
#include "app/pages/business/business_page.h"
#include "app/pages/delete_account/delete_account_page.h"
#include "app/pages/email_change/email_change_page.h"
#include "app/pages/gifts/gifts_page.h"
#include "app/pages/settings_page/openers/draxo_diagnostics_opener.h"
#include "app/pages/settings_page/state/account_info_cache.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/email_change/email_change_records.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

// The route's result is dropped, so an entry that must refresh something after closing needs its
// own task like those below.
void SettingsPageState::_open(const char* routeName, ui::WidgetPtr page) {
  if (!mounted()) return;
  MyNavigator::pushToRight(context(), routeName, std::move(page)).ignore();
}

Task<> SettingsPageState::_openGifts(Self self, std::string place) {
  if (!self->mounted()) co_return;
  // Reports `can_buy` as the page showed it at the click, before the check that follows the visit
  // can change it.
  AppActionEvents::send("gift_entry_clicked", {{"place", place}, {"can_buy", self->_canBuyGifts}}, true);
  Future<std::any> page = MyNavigator::pushToRight(self->context(), GiftsPage::kRouteName, GiftsPage::create({.pushed = true}));
  co_await page;
  if (!self->mounted()) co_return;
  // Access may have changed during the visit, so it is checked again however the page was closed.
  _loadGiftAccess(self).ignore();
}

Task<> SettingsPageState::_openEmailChange(Self self, std::string source) {
  if (!self->mounted()) co_return;
  // Only the typo banner reports a click here; other sources are just handed on to the page.
  if (source == "typo_banner") {
    // This reference into the page's state is used only before the wait below, during which a
    // reload could replace the value.
    const std::optional<EmailChangeState>& state = self->_emailChange;
    json::Json properties{{"source", source}, {"typo_fix", state ? state->typoFix : false}};
    // "confirm" is left out when no state is loaded, while "typo_fix" is then sent as false.
    if (state) properties["confirm"] = std::string(emailChangeConfirmName(state->confirmation));
    AppActionEvents::send("email_change_typo_offer_clicked", properties);
  }
  Future<std::optional<bool>> page = MyNavigator::pushToRight<bool>(self->context(), EmailChangePage::kRouteName,
                                                                   EmailChangePage::create({.source = source}));
  const std::optional<bool> changed = co_await page;
  if (!self->mounted()) co_return;
  // An empty optional does not equal true, so going back without a change skips this block. After
  // a change the cached account info is dropped before the reload, since it describes the account
  // as it was before.
  if (changed == true) {
    SettingsAccountInfoCache::instance().drop();
    self->_reloadAccountInfo();
  }
  // Runs with or without a confirmed change, since the visit may have altered the pending state.
  _loadEmailChange(self).ignore();
}

Task<> SettingsPageState::_openLogin(Self self) {
  if (!self->mounted()) co_return;
  Future<std::optional<bool>> page =
      MyNavigator::pushToRight<bool>(self->context(), LoginPage::kRouteName, LoginPage::create({}));
  const std::optional<bool> signedIn = co_await page;
  // Leaving the login page without signing in gives an empty or false result and ends here.
  if (!self->mounted() || signedIn != true) co_return;
  self->_reloadAccountInfo();
}

Task<> SettingsPageState::_openNotifications(Self self) {
  if (!self->mounted()) co_return;
  Future<std::any> page =
      MyNavigator::pushToRight(self->context(), NotificationsPage::kRouteName, NotificationsPage::create({}));
  co_await page;
  if (!self->mounted()) co_return;
  // Read again after every visit, because the page returns no value that would tell whether
  // something changed.
  _loadNotificationsState(self).ignore();
}

Task<> SettingsPageState::_openDeleteAccount(Self self) {
  if (!self->mounted()) co_return;
  Future<std::optional<bool>> page =
      MyNavigator::pushToRight<bool>(self->context(), DeleteAccountPage::kRouteName, DeleteAccountPage::create({}));
  const std::optional<bool> deleted = co_await page;
  // Anything but an explicit true leaves this page open and the cache untouched.
  if (!self->mounted() || deleted != true) co_return;
  // The cache is shared by all settings pages in the process, so it is emptied before this one
  // leaves; otherwise a page opened later could find the deleted account's info.
  SettingsAccountInfoCache::instance().drop();
  self->update({});
  // Passes true on to whoever opened the settings page, its sign that the account is gone.
  MyNavigator::pop(self->context(), true);
}

Task<> SettingsPageState::_showDraxoDiagnostics(Self self) {
  if (!self->mounted()) co_return;
  // A mode picked there applies at the next Draxo start; the running tunnel stays as it is.
  Future<void> sheet = showDraxoDiagnosticsSheet(self->context());
  co_await sheet;
  if (!self->mounted()) co_return;
  // The sheet stores a picked mode itself and reports nothing back, so the mode pill learns of it
  // only through this read.
  _loadDraxoDiagnosticMode(self).ignore();
}

void SettingsPageState::_openAccounts() {
  if (!mounted()) return;
  // The widget is created once and captured by value, so the builder can return the same one on
  // each rebuild after this function has ended.
  ui::WidgetPtr page = BusinessPage::create({.onAccountChanging = widget().props.onLogout});
  ui::Navigator::of(context())
      .push(ui::PageRoute::make({.builder = [page](ui::BuildContext&) { return page; }}))
      .ignore();
}

}  // namespace korvel::app::detail
