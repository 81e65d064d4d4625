// Loading the account's services: the cached list at once, then the backend through the one
// revalidation loop.

#include "app/pages/home/model/home_identity.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/startup/pair_selection_migration.h"

namespace korvel::app {

// Fills an empty list from the cache and then waits for a backend revalidation, which runs whether
// or not the cache had anything. The two cache helpers also serve the fetch when its answer is a
// failure. Both ignore an empty cache, so the loading state then stays until something else ends
// it.
bool HomePageState::_adoptCachedServices(const ActiveServiceList& cached) {
  if (!_servicesList._services.empty() || cached.empty()) return false;
  update([this, cached] {
    _servicesList._services = cached;
    _ensureSelectedService();
    _servicesList._servicesLoading = false;
  });
  return true;
}

// Replaces the list without checking that it is empty and without a redraw; the caller must do
// both.
void HomePageState::_seedFromPrimedCache() {
  if (!MyAPI::hasAccessToken()) return;
  std::shared_ptr<const ActiveServiceList> primed = ActiveServicesCacheService::instance().lastKnownForCurrentAccount();
  if (!primed || primed->empty()) return;
  _servicesList._services = *primed;
  _ensureSelectedService();
  _servicesList._servicesLoading = false;
}

toolkit::async::Task<void> HomePageState::_loadActiveServers() {
  if (!MyAPI::hasAccessToken()) co_return;
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  const HomeIdentity account = HomeIdentity::capture(std::nullopt, _protocol);
  const int generation = _servicesList._fetchGeneration;
  auto current = [this, &account] { return mounted() && MyAPI::hasAccessToken() && account.accountCurrent(); };

  // Loaded before the revalidation because the fetch orders its services by this history.
  toolkit::async::Future<void> history = VpnConnectionHistory::instance().load();
  co_await history;
  toolkit::async::Future<void> migration = PairSelectionMigration::load();
  co_await migration;
  if (!current()) co_return;

  if (_servicesList._services.empty()) {
    toolkit::async::Future<std::optional<CachedActiveServices>> reading =
        ActiveServicesCacheService::instance().getCached();
    std::optional<CachedActiveServices> cached = co_await reading;
    if (!current()) co_return;
    // A fetch that finished during the cache read has raised the generation, say from 2 to 3, and
    // its answer wins even if it was empty.
    if (_servicesList._fetchGeneration == generation && cached) _adoptCachedServices(cached->services);
  }
  toolkit::async::Task<void> revalidation = _revalidateActiveServersInBackground();
  co_await revalidation;
}

}  // namespace korvel::app
