#pragma once

// DraxoProfileCache: signed Draxo profiles kept per service so that a connect can start
// without asking the backend first (the warm copy) or while the backend is out of reach (the
// offline copy, the profile of the last successful start), and the canary marks that record
// whether the backend answers a service's revision questions. Process-wide operations on
// the app's event loop; it never verifies a signature (whoever starts a tunnel from a
// cached envelope verifies it first).
//
//   DraxoProfileCache::configure({.files = files, .cacheFolder = cacheDir, .supportFolder = supportDir});
//   co_await DraxoProfileCache::store(*profile, isCurrent);
//   std::optional<DraxoCachedProfile> warm = co_await DraxoProfileCache::load("svc-1");
//   co_await DraxoProfileCache::invalidate("svc-1", isCurrent, /*keepOffline=*/true);
//   auto [generation, revision] = DraxoProfileCache::revisionFor("svc-1");
//
// Files live in "<cache folder>/draxo_profile_cache": "profile_<id>.json" (warm) and
// "profile_offline_<id>.json" (offline), each a CacheSealer-sealed text of the record's JSON,
// and "canary.json" (plain: service id -> {"on", "at"}). In the file names every character
// of the id outside [A-Za-z0-9_-] becomes '_'.
//
// A profile is never written to disk unsealed: without a seal key (or without a folder,
// or in memory-only mode) it is kept in memory for this process only, and the next
// resealPlainFiles pass with a key writes it sealed. Writes go through a temporary file
// ("<target>.<n>.tmp", mode 0600 from its first byte) renamed over the target, so a failed
// or superseded write leaves the previous file. Writes, deletions and reseal passes run one
// at a time on one queue; loads and canary marks do not wait for it. invalidate and
// invalidateAll raise their counters before they queue, so an enrollment holding the older
// revisionFor pair is stale when they return. Nothing here fails outward: a missing,
// oversized, unopenable, malformed or foreign file reads as no profile.
//
// On first use of the folder, a legacy folder of the same name in the application-support
// folder is removed once per process, only when it is a real folder (not a link) whose
// resolved path lies directly inside the resolved support folder and is not the live cache
// folder; links inside it are removed, never followed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/caches/cache_currency.h"
#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "app/utils/file_system.h"
#include "app/utils/memory_only_mode.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoProfileCache {
 public:
  static constexpr std::string_view kFolderName = "draxo_profile_cache";
  static constexpr std::string_view kCanaryFileName = "canary.json";
  static constexpr std::string_view kSealedCacheName = "draxo_profile";
  static constexpr const char* kSuperseded = "Profile cache superseded";
  // A profile file or the canary file above this reads as absent.
  static constexpr std::size_t kMaxProfileFileBytes = 4'194'304;
  static constexpr std::size_t kMaxCanaryFileBytes = 262'144;
  // An "off" canary mark younger than this says: do not probe again yet.
  static constexpr std::chrono::seconds kCanaryQuietFor{43'200};

  struct Config {
    std::shared_ptr<FileSystem> files;
    // The per-user application cache folder; throws or gives "" when it cannot be found.
    std::function<std::string()> cacheFolder;
    // The application-support folder, where an earlier version kept the profiles.
    std::function<std::string()> supportFolder;
    bool memoryOnly = memoryOnlyModeFromEnvironment();
    // Stored-at times and canary ages; null: the current executor's clock.
    const time::Clock* clock = nullptr;
  };

  // Hands over the collaborators and starts from a new process's state (counters at 0,
  // nothing held in memory, the legacy folder not yet looked at). Unconfigured, the cache
  // keeps everything in memory.
  static void configure(Config config);

  // Queue a write of the warm (offline) copy of the profile's service, done only while
  // isCurrent holds at every step.
  static toolkit::async::Future<void> store(DraxoCachedProfile profile, IsCurrent isCurrent);
  static toolkit::async::Future<void> storeOffline(DraxoCachedProfile profile, IsCurrent isCurrent);
  static toolkit::async::Future<std::optional<DraxoCachedProfile>> load(const std::string& serviceId);
  static toolkit::async::Future<std::optional<DraxoCachedProfile>> loadOffline(const std::string& serviceId);

  // When isCurrent holds (or is empty): raises the service's revision at once, then queues
  // the deletion of its warm copy and, unless keepOffline, its offline copy.
  static toolkit::async::Future<void> invalidate(const std::string& serviceId, IsCurrent isCurrent = nullptr,
                                                 bool keepOffline = false);
  // When isCurrent holds: raises the cache generation at once, then queues the deletion of
  // every profile copy (canary marks stay), stopping once isCurrent fails.
  static toolkit::async::Future<void> invalidateAll(IsCurrent isCurrent = nullptr);

  struct Revision {
    std::uint64_t generation = 0;
    std::uint64_t service = 0;
    friend bool operator==(const Revision&, const Revision&) = default;
  };
  static Revision revisionFor(const std::string& serviceId);

  // Marks the service's canary state with the time now; an "off" mark also drops the warm
  // copy unless keepWarmCache. Failures are swallowed.
  static toolkit::async::Future<void> setCanary(std::string serviceId, bool on, bool keepWarmCache = false);
  static toolkit::async::Future<bool> isCanary(const std::string& serviceId);
  // False only for an "off" mark younger than kCanaryQuietFor.
  static toolkit::async::Future<bool> shouldProbe(const std::string& serviceId);

  // One queued pass: writes the profiles held in memory sealed and seals plain profile files
  // an earlier version left; ends at once without a seal key. Registered with the cache
  // sealer's migrators at start.
  static toolkit::async::Future<void> resealPlainFiles();

  // The service id as it appears in file names.
  static std::string safeServiceId(std::string_view serviceId);
  // The time the cache stamps records with.
  static time::WallTime wallNow();
};

}  // namespace korvel::app
