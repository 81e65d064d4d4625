#include "app/features/nopay/identity/nopay_trial_store.h"

#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

NopayTrialStore::NopayTrialStore(std::shared_ptr<plugins::SecureStorage> storage, std::shared_ptr<NopaySecureKv> kv)
    : _storage(std::move(storage)), _kv(kv ? std::move(kv) : std::make_shared<PlatformNopaySecureKv>(_storage)) {}

Future<std::optional<NopayStoredTrial>> NopayTrialStore::load() {
  if (_loading) return *_loading;
  Future<std::optional<NopayStoredTrial>> loading = runLoad();
  if (!loading.isReady()) _loading = loading;
  return loading;
}

Task<std::optional<NopayStoredTrial>> NopayTrialStore::runLoad() {
  const std::uint64_t changes = _changes;
  std::optional<NopayStoredTrial> read;
  try {
    const Future<std::optional<std::string>> text = _kv->read(kTrialKey);
    const std::optional<std::string> stored = co_await text;
    if (stored) {
      read = NopayStoredTrial::tryParse(*stored);
      if (!read) {
        const Future<void> removed = _storage->deleteKey(kTrialKey);
        co_await removed;
      }
    }
  } catch (...) {
    read.reset();  // the entry stays; the store holds no trial
  }
  _loading.reset();
  _loaded = true;
  // A save or clear while the read was on its way is newer than what was read.
  if (_changes == changes) _trial = std::move(read);
  co_return _trial;
}

Future<void> NopayTrialStore::save(NopayStoredTrial trial) {
  std::string text = trial.toJsonText();
  _trial = std::move(trial);
  _loaded = true;
  ++_changes;
  return runSave(std::move(text));
}

Task<void> NopayTrialStore::runSave(std::string text) {
  const Future<void> written = _storage->write(kTrialKey, std::move(text));
  co_await written;
}

Future<void> NopayTrialStore::clear() {
  _trial.reset();
  _loaded = true;
  ++_changes;
  return runClear();
}

Task<void> NopayTrialStore::runClear() {
  try {
    const Future<void> trial = _storage->deleteKey(kTrialKey);
    co_await trial;
    const Future<void> profile = _storage->deleteKey(kProfileKey);
    co_await profile;
  } catch (...) {
    // A failed deletion leaves the rest for the next clear; nobody waits on it.
  }
}

std::optional<NopayTrialCredentials> NopayTrialStore::credentials() const {
  if (!_trial) return std::nullopt;
  return _trial->credentials();
}

Future<void> NopayTrialStore::saveProfile(std::int64_t trialId, std::string mode, json::Json envelope) {
  json::Json entry = json::Json::object();
  entry["trial_id"] = trialId;
  entry["mode"] = std::move(mode);
  entry["envelope"] = std::move(envelope);
  json::Result<std::string> text = json::writeCompact(entry, json::Utf8Policy::ReplaceInvalid);
  if (!text) return toolkit::async::makeReadyFuture();
  return runSaveProfile(std::move(text.value()));
}

Task<void> NopayTrialStore::runSaveProfile(std::string text) {
  try {
    const Future<void> written = _storage->write(kProfileKey, std::move(text));
    co_await written;
  } catch (...) {
    // The profile is a convenience: without it the engine asks the backend again.
  }
}

Future<std::optional<NopayTrialStore::Profile>> NopayTrialStore::loadProfile(std::int64_t trialId) {
  return runLoadProfile(trialId);
}

Task<std::optional<NopayTrialStore::Profile>> NopayTrialStore::runLoadProfile(std::int64_t trialId) {
  std::optional<std::string> text;
  try {
    const Future<std::optional<std::string>> read = _kv->read(kProfileKey);
    text = co_await read;
  } catch (...) {
    co_return std::nullopt;
  }
  if (!text) co_return std::nullopt;
  const std::optional<json::Json> entry = json::readBounded(*text, kMaxProfileBytes);
  if (!entry || !entry->is_object()) co_return std::nullopt;
  const json::Json* id = json::presentMember(*entry, "trial_id");
  // "A number of equal value": 7 and 7.0 are the same trial.
  if (id == nullptr || !id->is_number() || id->get<double>() != static_cast<double>(trialId)) co_return std::nullopt;
  if (const std::optional<std::int64_t> exact = json::integerValue(*id); exact && *exact != trialId) {
    co_return std::nullopt;
  }
  const std::optional<std::string> mode = json::textMember(*entry, "mode");
  const json::Json* envelope = json::objectMember(*entry, "envelope");
  if (!mode || envelope == nullptr) co_return std::nullopt;
  co_return Profile{*envelope, *mode};
}

}  // namespace korvel::app
