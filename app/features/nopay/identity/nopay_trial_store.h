#pragma once

// NopayTrialStore: the one test drive this client holds, in secure storage, so that it
// survives a restart: the stored trial under "nopay.trial" and the profile of its last
// connection under "nopay.trial.profile" ({"trial_id", "mode", "envelope"}).
//
//   auto store = std::make_shared<NopayTrialStore>(secureStorage);
//   std::optional<NopayStoredTrial> held = co_await store->load();
//   co_await store->save(trial);                       // a failed write reaches the caller
//   store->credentials();                              // at once, from memory
//   co_await store->saveProfile(42, "single", envelopeObject);
//   auto [envelope, mode] = *co_await store->loadProfile(42);
//   co_await store->clear();                           // both entries
//
// save and clear change the trial in memory before they touch the storage, so
// `credentials` answers the new value at once. Storage failures never reach the callers of
// load, clear, saveProfile and loadProfile. An unreadable "nopay.trial" is deleted at load;
// an unreadable profile is only ignored. How long a stored trial is trusted is for its
// readers to decide. One store per process (it outlives its calls), on the app's event loop.
// Loads in flight at the same time are one load; a save or clear while a load is in flight
// wins over what the load read.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/features/nopay/identity/nopay_secure_kv.h"
#include "app/features/nopay/identity/nopay_stored_trial.h"
#include "app/features/nopay/identity/records/nopay_trial_credentials.h"
#include "lib/json/json.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayTrialStore {
 public:
  static constexpr const char* kTrialKey = "nopay.trial";
  static constexpr const char* kProfileKey = "nopay.trial.profile";
  // The most the profile entry may hold (a signed envelope is a few kilobytes).
  static constexpr std::size_t kMaxProfileBytes = 1'048'576;

  struct Profile {
    json::Json envelope;
    std::string mode;
  };

  // `kv` reads; null: a PlatformNopaySecureKv over `storage`, which also takes the writes
  // and deletions.
  explicit NopayTrialStore(std::shared_ptr<plugins::SecureStorage> storage, std::shared_ptr<NopaySecureKv> kv = nullptr);

  toolkit::async::Future<std::optional<NopayStoredTrial>> load();
  toolkit::async::Future<void> save(NopayStoredTrial trial);
  toolkit::async::Future<void> clear();
  std::optional<NopayTrialCredentials> credentials() const;
  toolkit::async::Future<void> saveProfile(std::int64_t trialId, std::string mode, json::Json envelope);
  toolkit::async::Future<std::optional<Profile>> loadProfile(std::int64_t trialId);

  const std::optional<NopayStoredTrial>& trial() const { return _trial; }
  bool loaded() const { return _loaded; }

 private:
  toolkit::async::Task<std::optional<NopayStoredTrial>> runLoad();
  toolkit::async::Task<void> runSave(std::string text);
  toolkit::async::Task<void> runClear();
  toolkit::async::Task<void> runSaveProfile(std::string text);
  toolkit::async::Task<std::optional<Profile>> runLoadProfile(std::int64_t trialId);

  std::shared_ptr<plugins::SecureStorage> _storage;
  std::shared_ptr<NopaySecureKv> _kv;
  std::optional<NopayStoredTrial> _trial;
  bool _loaded = false;
  // Raised by every save and clear: a load that finds it changed keeps the newer trial.
  std::uint64_t _changes = 0;
  // The load in flight, shared by every caller until it ends.
  std::optional<toolkit::async::Future<std::optional<NopayStoredTrial>>> _loading;
};

}  // namespace korvel::app
