// The screens that change a service, opened from the home screen (server settings, share
// load), the reload their result asks for, and the split-exit notices.

#include "app/models/service_location_label.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/server_settings/server_settings_page.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/backend/split_exit_notice.h"
#include "app/localization/catalog_names.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/home/split/split_exit_row_notice.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// The server settings page's currency test for a service fetched under `fetched`: that scope
// still holds; no answer (counts as current) for a service without one.
std::function<std::optional<bool>()> fetchedScopeTest(std::optional<AccountRequestScope> fetched) {
  // The scope is copied into the test, so the settings page can ask long after the opener has
  // moved on. "No answer" is kept apart from false, which would mean that the scope has lapsed.
  return [fetched]() -> std::optional<bool> {
    if (!fetched) return std::nullopt;
    return fetched->isCurrent();
  };
}

}  // namespace

// A free service gets the free tier page, and the services are reloaded after it whatever it
// returned. Other services get the settings page under an account scope, and its result goes to
// _handleServerSettingsResult.
Task<void> HomePageState::_openServerSettings(ActiveServicePtr service) {
  if (!service || !mounted()) co_return;
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  if (service->isFree()) {
    toolkit::async::Future<std::any> page =
        MyNavigator::pushToRight(context(), FreeVpnPage::kRouteName, FreeVpnPage::create({.placement = "free_page"}));
    co_await page;
    if (!mounted()) co_return;
    // The free availability is waited for before the services are reloaded, so the two run one
    // after the other.
    Task<void> free = _loadFreeAvailable();
    co_await free;
    Task<void> reload = _resetRuntimeServicesAndReload();
    co_await reload;
    if (mounted()) update([] {});
    co_return;
  }
  const std::optional<AccountRequestScope> fetched = _servicesList._serviceScopes.get(service);
  // The scope the service was fetched under comes first, and the present one is used only if none
  // was recorded. A service left over from an earlier session therefore fails the next test, and
  // its page does not open.
  const AccountRequestScope scope = fetched.value_or(captureAccountRequestScope(MyApiAccountClient::instance()));
  if (!mounted() || !scope.isCurrentNativeSession()) co_return;
  toolkit::async::Future<std::any> page = MyNavigator::pushToRight(
      context(), ServerSettingsPage::kRouteName,
      ServerSettingsPage::create(ServerSettingsPage::propsFor(service, scope, fetchedScopeTest(fetched))));
  const std::any result = co_await page;
  // Asked again because the account may have changed while the page was open. The result is then
  // dropped, so it cannot disconnect or reload under another account.
  if (!mounted() || !scope.isCurrentNativeSession()) co_return;
  Task<void> handling = _handleServerSettingsResult(mergeServiceSettingsResult(std::nullopt, serviceSettingsResultOf(result)));
  co_await handling;
}

// Follows the same scope rules as _openServerSettings but has no branch for free services:
// whatever service is passed opens the server settings page.
Task<void> HomePageState::_openShareLoadSettings(ActiveServicePtr service) {
  if (!service || !mounted()) co_return;
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  const std::optional<AccountRequestScope> fetched = _servicesList._serviceScopes.get(service);
  const AccountRequestScope scope = fetched.value_or(captureAccountRequestScope(MyApiAccountClient::instance()));
  if (!scope.isCurrentNativeSession()) co_return;
  toolkit::async::Future<std::any> page = MyNavigator::pushToRight(
      context(), ServerSettingsPage::kRouteName,
      ServerSettingsPage::create(ServerSettingsPage::propsFor(service, scope, fetchedScopeTest(fetched))));
  const std::any result = co_await page;
  if (!mounted() || !scope.isCurrentNativeSession()) co_return;
  // The first argument is empty because there is no earlier result to merge this one with.
  Task<void> handling = _handleServerSettingsResult(mergeServiceSettingsResult(std::nullopt, serviceSettingsResultOf(result)));
  co_await handling;
}

// At most one of the two flags is true. Any other result, including none, still reloads the
// services, but without forcing a disconnect.
Task<void> HomePageState::_handleServerSettingsResult(ServiceSettingsResult result) {
  if (!mounted()) co_return;
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  const bool rebuild = result == ServiceSettingsChange::rebuild;
  const bool ipFamily = result == ServiceSettingsChange::ipFamilyChanged;
  Task<void> reload = _resetRuntimeServicesAndReload(/*forceDisconnect=*/rebuild, /*ipFamilyChanged=*/ipFamily);
  co_await reload;
}

// Tells the user once about each set of unavailable exits. The last announced set is remembered as
// a key, so repeated reports from the listener stay silent until the set or the service changes.
void HomePageState::_showSplitExitNotice() {
  if (!mounted()) return;
  const std::optional<std::string> serviceId =
      MyVPN::state().activeServiceId ? MyVPN::state().activeServiceId
                             : (_selectedService ? std::optional(_selectedService->id()) : std::nullopt);
  if (!serviceId || serviceId->empty()) return;
  const auto& reported = SplitExitNotice::unavailable();
  const auto found = reported.find(*serviceId);
  // This points into the reported map and is good only while that map is left unchanged, which is
  // why nothing here waits.
  const std::vector<std::string>* exits = found == reported.end() ? nullptr : &found->second;
  if (exits == nullptr || exits->empty()) {
    // The exits are back, so the key is forgotten and the same outage will be announced again if
    // it returns. This comes before the connection test, so it also happens while disconnected.
    _free._lastSplitExitNotice.reset();
    return;
  }
  // Leaves before the key is stored, so a report that arrives while not connected does not use up
  // the notice.
  if (_connectState != ConnectState::connect) return;
  std::string ids;
  for (const std::string& id : *exits) ids += (ids.empty() ? "" : ",") + id;
  // For service "s" with exits "a" and "b" the key is "s:a,b". The service id is part of it, so
  // the same exits under another service are announced separately.
  const std::string key = *serviceId + ":" + ids;
  if (_free._lastSplitExitNotice == key) return;
  _free._lastSplitExitNotice = key;

  const auto& texts = ui::Localizations::of(context());
  std::vector<std::string> names;
  for (const std::string& id : *exits) {
    for (const ActiveServicePtr& listed : _servicesList._services) {
      if (listed->id() != id) continue;
      std::vector<LanguageName> cities;
      for (const LocalizedName& city : listed->cityNames()) cities.emplace_back(city.lang, city.name);
      // An exit that is not listed, or has no usable city name, adds nothing, which leaves names
      // shorter than exits.
      if (auto name = localizedCatalogName(cities, texts.languageCode()); name && !name->empty()) names.push_back(*name);
      break;
    }
  }
  MyVPN::trace("split: running without exit(s) " + ids);
  // Names are shown only if every exit has one. With two exits and one name found, the general
  // text is used, so the message never lists just part of the outage.
  if (names.size() == exits->size()) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    _showTunnelHealthNotice(texts.tr("split_exit_unavailable_named", {{"names", joined}}));
  } else {
    _showTunnelHealthNotice(texts.tr("split_exit_unavailable"));
  }
}

// Looks up the service's exit by id among the listed services. If it is not there, the place stays
// empty and the notice is still created.
ui::WidgetPtr HomePageState::_splitExitRowNotice(ui::BuildContext& context, const ActiveServicePtr& service) {
  if (!service || !service->splitExit()) return nullptr;
  const std::string& via = service->splitExit()->via();
  const std::string language = ui::Localizations::of(context).languageCode();
  std::string place;
  for (const ActiveServicePtr& listed : _servicesList._services) {
    if (listed->id() != via) continue;
    std::vector<LanguageName> cities;
    for (const LocalizedName& city : listed->cityNames()) cities.emplace_back(city.lang, city.name);
    // Without a city name for the language, the title of the exit's location label stands in.
    place = localizedCatalogName(cities, language).value_or(serviceLocationLabel(*listed, language).title);
    break;
  }
  return SplitExitRowNotice::create({.placeName = place, .serviceId = service->id()});
}

}  // namespace korvel::app
