#pragma once

// CacheSealer: seals the local cache files that carry VPN configurations and keys, under one
// random 32-byte key per installation kept in secure storage (item "fvxlta.witpk.thck.y3",
// base64). A sealed text is "msc1:" followed by base64 of nonce (12 bytes) | ciphertext |
// tag (16 bytes), ChaCha20-Poly1305 without associated data; any other text is plain and
// still valid cache content.
//
//   CacheSealer::configure({.storage = secureStorage, .files = files, .workers = pool});
//   std::optional<std::string> sealed = co_await CacheSealer::seal(text);  // none: no key
//   std::optional<std::string> plain = co_await CacheSealer::open(stored); // none: no key or
//                                                                         // it does not open
//   std::string out = co_await CacheSealer::sealOrPlain(text, "active_services");
//
// The key is loaded on first use, created when the item is empty, and held for the
// process; a load that gave no key is forgotten so the next use tries again. The item is
// never overwritten while it holds a value or while the store reports it present. The
// cipher work runs on a worker pool when one is configured, else on the calling loop.
// Process-wide operations on the app's event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/utils/file_system.h"
#include "app/utils/memory_only_mode.h"
#include "lib/crypto/random_source.h"
#include "lib/json/json.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/worker_pool.h"

namespace korvel::app {

// A key item whose text is not base64.
class CacheKeyFormatException : public toolkit::async::AppException {
 public:
  explicit CacheKeyFormatException(std::string message)
      : AppException("CacheKeyFormatException", std::move(message)) {}
};

class CacheSealer {
 public:
  static constexpr std::string_view kSealedPrefix = "msc1:";
  static constexpr std::string_view kKeyItem = "fvxlta.witpk.thck.y3";
  static constexpr std::string_view kKeyUnavailableEvent = "cache_key_unavailable";

  struct Config {
    std::shared_ptr<plugins::SecureStorage> storage;
    std::shared_ptr<FileSystem> files;
    // Where seal and open do the cipher work; null: on the calling loop.
    std::shared_ptr<toolkit::async::WorkerPool> workers;
    // Memory-only mode: no key is read, seal gives the text unchanged, open gives nothing
    // for a sealed text, migrate does nothing. Taken from the environment unless set.
    bool memoryOnly = memoryOnlyModeFromEnvironment();
    // Records a diagnostic event with its properties; failures are ignored.
    std::function<void(std::string_view event, const json::Json& properties)> recordDiagnostic;
    // Keys and nonces; must be safe to use from a worker thread.
    crypto::RandomSource* random = &crypto::defaultRandomSource();
  };

  // Sets the collaborators and starts from a new process's state (no key loaded, nothing
  // reported, no migrators).
  static void configure(Config config);
  static const Config& config();

  static bool isSealed(std::string_view text) { return text.substr(0, kSealedPrefix.size()) == kSealedPrefix; }
  static toolkit::async::Future<std::optional<std::string>> seal(std::string text);
  static toolkit::async::Future<std::optional<std::string>> open(std::string text);
  // The sealed text; without a key, reports the cache once and gives the text unchanged.
  static toolkit::async::Future<std::string> sealOrPlain(std::string text, std::string cacheName);
  // Records "cache_key_unavailable" once per cache name per process.
  static void reportKeyUnavailable(const std::string& cacheName);
  // Writes the text to a new file (a leftover of that name is removed first), readable by
  // the user alone, and flushes it; the caches rename the file over their cache file
  // afterwards (the steps of the durable replace). The flag does not change what is written.
  static toolkit::async::Future<void> writeTemp(std::string file, std::string text, bool expectedSealed);

  // Migrations (reseal plain cache files, each with resealPlainFile of cache_reseal.h) run in
  // registration order, at the first key load that yields a key and on migrate(); a failing
  // one does not stop the others.
  static void addMigrator(std::function<toolkit::async::Future<void>()> migrator);
  // Starts or joins a migration run and waits for its end; at once in memory-only mode or
  // without a key.
  static toolkit::async::Future<void> migrate();
};

}  // namespace korvel::app
