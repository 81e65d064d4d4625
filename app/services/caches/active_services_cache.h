#pragma once

// ActiveServicesCacheService: the account's last services list from the backend, kept in
// memory tagged with the account revision and on disk in "active_services_cache.json" of
// the application-support folder ({"timestamp", "services"}, compact JSON), so that the app
// can work with the last known services right after a start and while the backend cannot be
// reached. The file is sealed whenever a sealing key exists; without a key a list that
// carries credentials is not written at all and any other list is written plain. Both forms
// are read. Without a file location (memory-only mode, no support folder) the plain text
// goes to the secure-storage item "active_services_cache".
//
//   auto& cache = ActiveServicesCacheService::instance();
//   co_await cache.save(services);
//   if (cache.isResponseDegraded(fresh, cached)) shown = cache.reconcile(fresh, cached->services);
//   co_await cache.requestRefresh({.accountScope = scope});    // reload after a purchase
//   co_await cache.clear();                                     // sign-out
//
// Runs on the app's event loop; no locks. The object must outlive its operations.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/caches/cache_currency.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/account_session_state.h"
#include "app/services/caches/credential_rule.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/utils/file_system.h"
#include "app/utils/memory_only_mode.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {


// What reading the cache gives: the stored services in file order.
struct CachedActiveServices {
  ActiveServiceList services;
};

class ActiveServicesCacheService {
 public:
  static constexpr std::string_view kFileName = "active_services_cache.json";
  static constexpr std::string_view kStorageItem = "active_services_cache";
  static constexpr std::string_view kCacheName = "active_services";
  // The largest file the reseal migration reads.
  static constexpr std::size_t kMaxFileBytes = 4'194'304;

  struct Options {
    std::shared_ptr<FileSystem> files;
    std::shared_ptr<plugins::SecureStorage> storage;
    // The application-support folder; throws or gives "" when it cannot be determined.
    std::function<std::string()> folder;
    bool memoryOnly = memoryOnlyModeFromEnvironment();
    // Time of saving; null: the current executor's clock.
    const time::Clock* clock = nullptr;
    // The service configuration cache this one clears; null: its process instance.
    ServiceConfigurationCache* configurations = nullptr;
    // The API client's live account state: the account revision that tags lastKnown and
    // the scope captured by a refresh request given none. Null: revision 0, no scope test.
    const AccountSessionState* session = nullptr;
  };

  struct RefreshOptions {
    // The caller's account scope; nothing: one captured now. The request goes on while
    // the scope is the current native session.
    std::optional<AccountRequestScope> accountScope;
    IsCurrent isCurrent;
  };

  static ActiveServicesCacheService& instance();

  ActiveServicesCacheService() = default;
  explicit ActiveServicesCacheService(Options options) : _options(std::move(options)) {}
  ActiveServicesCacheService(const ActiveServicesCacheService&) = delete;
  ActiveServicesCacheService& operator=(const ActiveServicesCacheService&) = delete;

  void configure(Options options) { _options = std::move(options); }

  // Remembers the list for the current account and stores it; fails only when a reseal it
  // waited for failed (other failures are logged and the previous content stays).
  toolkit::async::Future<void> save(ActiveServiceList services);
  // The stored list, or nothing when none is usable; never fails.
  toolkit::async::Future<std::optional<CachedActiveServices>> getCached();
  // Start-up: takes a stored non-empty list as the last known one for the current account.
  toolkit::async::Future<void> prime();

  // The list last saved or primed in this process, or null.
  std::shared_ptr<const ActiveServiceList> lastKnown() const { return _lastKnown; }
  // lastKnown() while the account revision has not changed since it was set, else null.
  std::shared_ptr<const ActiveServiceList> lastKnownForCurrentAccount() const;

  // The fresh list with each degraded service (full entry, not provisioning, no operation,
  // no protocols) replaced by its cached form when that has protocols.
  static ActiveServiceList reconcile(const ActiveServiceList& fresh, const ActiveServiceList& cached);
  // Whether a fresh full service lost every protocol its cached form had (logged).
  static bool isResponseDegraded(const ActiveServiceList& fresh, const std::optional<CachedActiveServices>& cached);

  static bool carriesCredentials(const json::Json& value) { return app::carriesCredentials(value); }

  // Asks for a fresh services list: raises the configuration request epoch, notifies
  // refreshRequests and clears the service configuration cache, each while still current.
  toolkit::async::Future<void> requestRefresh(RefreshOptions options = {});
  // After a reinstall or a change of location: also invalidates the service's
  // configurations before the refresh request.
  toolkit::async::Future<void> invalidateAfterReinstallOrChangeLocation(std::string serviceId,
                                                                        RefreshOptions options = {});
  // Sign-out: clears the service configuration cache first, then memory, file and item.
  toolkit::async::Future<void> clear();
  // The migration: seals a plain file once a key exists.
  toolkit::async::Future<void> resealIfPlain();

  // Raised by one for every accepted refresh request; the home screen reloads on it.
  toolkit::async::ValueNotifier<std::int64_t>& refreshRequests() { return _refreshRequests; }
  // Noted by a configuration request when it starts; a change by its answer supersedes it.
  std::int64_t configurationRequestEpoch() const { return _configurationRequestEpoch; }

 private:
  std::optional<std::string> file() const;
  std::int64_t revision() const;
  ServiceConfigurationCache& configurations() const;
  const time::Clock& clock() const;
  IsCurrent scopeCheck(RefreshOptions options) const;

  toolkit::async::Task<> saveTask(ActiveServiceList services);
  toolkit::async::Task<> writeList(ActiveServiceList services);
  toolkit::async::Task<std::optional<CachedActiveServices>> getCachedTask();
  toolkit::async::Task<std::optional<std::string>> readStoredText();
  toolkit::async::Task<> primeTask();
  toolkit::async::Task<> refreshTask(IsCurrent current);
  toolkit::async::Task<> invalidateTask(std::string serviceId, IsCurrent current);
  toolkit::async::Task<> clearTask();
  toolkit::async::Task<> removeStored();
  toolkit::async::Task<> reseal(std::int64_t serial);
  toolkit::async::Task<> waitForReseal();

  Options _options;
  std::shared_ptr<const ActiveServiceList> _lastKnown;
  std::optional<std::int64_t> _lastKnownRevision;
  toolkit::async::ValueNotifier<std::int64_t> _refreshRequests{0};
  std::optional<toolkit::async::Future<void>> _resealing;
  std::int64_t _mutationSerial = 0;
  std::int64_t _mutationsInFlight = 0;
  std::int64_t _configurationRequestEpoch = 0;
};

}  // namespace korvel::app
