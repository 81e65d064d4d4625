#pragma once

// ServiceConfigurationCache: the full service models (protocol configurations and
// artefacts) that configuration requests returned, kept per account on disk so that a
// connect can use a recent one (fresh for 24 hours) or, with allowStale, an older one.
//
//   auto& cache = ServiceConfigurationCache::instance();
//   co_await cache.put(owner, service, "wireguard", false, isCurrent);
//   ActiveServicePtr hit = co_await cache.get(owner, *summary, "wireguard", false, isCurrent);
//   co_await cache.clear();                                // sign-out, expiry, new sign-in
//
// The file "service_configurations_v1.json" in the application-support folder holds one
// sealed compact JSON object (a plain one is read too) mapping the compact JSON text of
// [owner, service id, configuration version, protocol, with QR artefacts] to
// {"owner", "id", "version", "saved", "data"}; at most 32 entries and 2 MiB of JSON, the
// first inserted dropped first; a file above 4 MiB reads as empty. Every file access runs
// on one chain, one step at a time. Every operation notes the epoch when it starts and
// gives up, changing nothing more, once a clear or an invalidation raised it or the
// caller's isCurrent turned false. While a clear, an invalidation or a file replacement is
// unconfirmed the file counts as suspect and reads as empty. Without a sealing key nothing
// but the empty object of clear is written. Runs on the app's event loop; no locks. The
// object must outlive its operations (the process's instance is never freed).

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
#include "app/utils/file_system.h"
#include "app/utils/memory_only_mode.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class ServiceConfigurationCache {
 public:
  static constexpr std::string_view kFileName = "service_configurations_v1.json";
  static constexpr std::string_view kCacheName = "service_configurations";
  static constexpr std::size_t kMaxEntries = 32;
  static constexpr std::size_t kMaxJsonBytes = 2'097'152;
  static constexpr std::size_t kMaxFileBytes = 4'194'304;
  static constexpr std::chrono::seconds kFreshFor{86'400};

  struct Options {
    std::shared_ptr<FileSystem> files;
    // The application-support folder; throws or gives "" when it cannot be determined.
    std::function<std::string()> folder;
    bool memoryOnly = memoryOnlyModeFromEnvironment();
    // Time of saving and age; null: the current executor's clock.
    const time::Clock* clock = nullptr;
  };

  // The process's cache, created on first use; configure() hands it its collaborators.
  static ServiceConfigurationCache& instance();

  ServiceConfigurationCache() = default;
  explicit ServiceConfigurationCache(Options options) : _options(std::move(options)) {}
  ServiceConfigurationCache(const ServiceConfigurationCache&) = delete;
  ServiceConfigurationCache& operator=(const ServiceConfigurationCache&) = delete;

  void configure(Options options) { _options = std::move(options); }

  // The cached model of this service's id and configuration version for the owner and
  // protocol, or null. A request without QR artefacts is also served by an entry with them.
  toolkit::async::Future<ActiveServicePtr> get(std::string owner, ActiveServicePtr service, std::string protocol,
                                               bool withQr, IsCurrent isCurrent, bool allowStale = false);
  // Stores the full model; older configuration versions of the owner's service go.
  toolkit::async::Future<void> put(std::string owner, ActiveServicePtr service, std::string protocol, bool withQr,
                                   IsCurrent isCurrent);
  // Removes the service's entries of every owner and makes every earlier operation give up.
  toolkit::async::Future<void> invalidate(std::string serviceId, IsCurrent isCurrent);
  // Removes the owner's entries whose service is gone or has another version in `services`.
  toolkit::async::Future<void> reconcile(std::string owner, std::vector<ActiveServicePtr> services,
                                         IsCurrent isCurrent);
  // Empties memory at once and the file behind it; every earlier operation gives up.
  toolkit::async::Future<void> clear(IsCurrent isCurrent = {});
  // The migration: seals a plain file once a key exists.
  toolkit::async::Future<void> resealIfPlain();

  // The compact JSON text of an entry key.
  static std::string entryKey(const std::string& owner, const std::string& serviceId, const std::string& version,
                              const std::string& protocol, bool withQr);

 private:
  using Check = std::function<bool()>;

  Check currentFrom(IsCurrent isCurrent) const;
  bool memoryValid() const { return _loaded && _loadedEpoch == _epoch && _loadedWrites == _writes; }
  void accept(json::Json entries);
  std::optional<std::string> file() const;
  const time::Clock& clock() const;

  toolkit::async::Task<> load(Check check);
  toolkit::async::Task<bool> read(Check check);
  toolkit::async::Task<bool> ensureRead(Check check);
  toolkit::async::Task<bool> persist(std::string text, Check check);
  toolkit::async::Task<ActiveServicePtr> getTask(std::string owner, ActiveServicePtr service, std::string protocol,
                                                 bool withQr, IsCurrent isCurrent, bool allowStale);
  toolkit::async::Task<ActiveServicePtr> lookupStep(std::string owner, ActiveServicePtr service, std::string protocol,
                                                    bool withQr, bool allowStale, Check check);
  toolkit::async::Task<> putTask(std::string owner, ActiveServicePtr service, std::string protocol, bool withQr,
                                 IsCurrent isCurrent);
  toolkit::async::Task<> putStep(std::string owner, ActiveServicePtr service, std::string protocol, bool withQr,
                                 Check check);
  toolkit::async::Task<> invalidateTask(std::string serviceId, IsCurrent isCurrent);
  toolkit::async::Task<> reconcileTask(std::string owner, std::vector<ActiveServicePtr> services, IsCurrent isCurrent);
  toolkit::async::Task<> reconcileStep(std::string owner, std::vector<ActiveServicePtr> services, Check check);
  toolkit::async::Task<> replaceStep(json::Json copy, Check check);
  toolkit::async::Task<> clearStep(Check check);
  toolkit::async::Task<> resealStep();

  Options _options;
  json::Json _entries = json::Json::object();
  std::optional<toolkit::async::Future<bool>> _loading;
  bool _loaded = false;
  std::int64_t _loadedEpoch = -1;
  std::int64_t _loadedWrites = -1;
  std::int64_t _epoch = 0;
  std::int64_t _writes = 0;
  bool _fileSuspect = false;
  // The disk chain: each step starts once the one before it has finished.
  toolkit::async::SerialQueue _physical;
};

}  // namespace korvel::app
