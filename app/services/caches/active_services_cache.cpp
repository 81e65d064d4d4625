/*
 * Keeps the account's last list of services in memory and in a file or key-value store, sealing
 * the file whenever a key exists. A save updates the memory copy first and then writes; reads try
 * the file and fall back to the store. Saves and clears share a serial and an in-flight count,
 * which the migration of plain files checks so that it gives way to newer content, while they in
 * turn wait for a migration already running. Refresh requests bump an epoch and a counter and drop
 * cached configurations, for as long as the account that asked is still current.
 */
#include "app/services/caches/active_services_cache.h"

#include <map>
#include <utility>

#include "app/services/caches/cache_sealer.h"
#include "app/services/caches/cache_file_location.h"
#include "app/services/caches/cache_reseal.h"
#include "app/utils/failure_of.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

using json::Json;
using toolkit::async::Future;
using toolkit::async::Task;

void logCache(const std::string& text) { log::debug("CACHE", "\u26A0\uFE0F " + text); }

// Lets other work on the event loop run before going on.
Future<void> yieldOnce() { return toolkit::async::delay(std::chrono::milliseconds(0)); }

}  // namespace

ActiveServicesCacheService& ActiveServicesCacheService::instance() {
  // Allocated once and not deleted, so code that runs while the process shuts down can still use
  // it.
  static ActiveServicesCacheService* cache = new ActiveServicesCacheService();
  return *cache;
}

std::optional<std::string> ActiveServicesCacheService::file() const {
  return cacheFileLocation(_options.memoryOnly, _options.folder, kFileName);
}

// Without a session the revision stays 0, so a remembered list keeps matching.
std::int64_t ActiveServicesCacheService::revision() const {
  return _options.session != nullptr ? _options.session->accountRevision() : 0;
}

ServiceConfigurationCache& ActiveServicesCacheService::configurations() const {
  return _options.configurations != nullptr ? *_options.configurations : ServiceConfigurationCache::instance();
}

// Falling back to the current executor's clock means that saved timestamps follow virtual time
// when the executor does.
const time::Clock& ActiveServicesCacheService::clock() const {
  if (_options.clock != nullptr) return *_options.clock;
  return toolkit::async::detail::requireCurrentExecutor("ActiveServicesCacheService").clock();
}

// The list counts only under the revision it was stored with. If it was saved at revision 4 and
// the account is now at 5, the answer is null, even though nothing has cleared the list.
std::shared_ptr<const ActiveServiceList> ActiveServicesCacheService::lastKnownForCurrentAccount() const {
  return _lastKnownRevision && *_lastKnownRevision == revision() ? _lastKnown : nullptr;
}

// --- saving -------------------------------------------------------------------------------

Future<void> ActiveServicesCacheService::save(ActiveServiceList services) {
  // Set before the write begins, so the new list is available in memory even if storing it fails
  // later.
  _lastKnown = std::make_shared<const ActiveServiceList>(services);
  _lastKnownRevision = revision();
  return saveTask(std::move(services));
}

// The serial moves at both ends. If it was 7, it is 8 during the write and 9 afterwards: a reseal
// that noted 7 sees the change, and one that noted 8 is held off by the in-flight count or by the
// 9. The failure is caught and rethrown so that the count goes down on either path; a count left
// raised would block resealing from then on.
Task<> ActiveServicesCacheService::saveTask(ActiveServiceList services) {
  ++_mutationsInFlight;
  ++_mutationSerial;
  const std::exception_ptr failure = co_await failureOf(Future<void>(writeList(std::move(services))));
  ++_mutationSerial;
  --_mutationsInFlight;
  if (failure) std::rethrow_exception(failure);
}

Task<> ActiveServicesCacheService::waitForReseal() {
  if (!_resealing) co_return;
  // Works on a copy, because the member is emptied by the completion callback while this is still
  // waiting.
  const Future<void> resealing = *_resealing;
  co_await resealing;
}

Task<> ActiveServicesCacheService::writeList(ActiveServiceList services) {
  co_await waitForReseal();  // its failure is the save's
  co_await yieldOnce();
  // From here on failures are only logged: a cache that cannot be written does not fail the save.
  try {
    Json services_json = Json::array();
    for (const auto& s : services) services_json.push_back(s ? s->toJson() : Json());
    Json object = Json::object();
    object["timestamp"] = time::formatIso8601(clock().wallNow());
    object["services"] = services_json;
    const std::string text = object.dump();
    const std::optional<std::string> path = file();
    if (path && _options.files) {
      // Sealed whenever a key exists, whatever the list holds: the credential rule only
      // decides whether a list may go to disk in plain when there is no key.
      std::optional<std::string> sealed = co_await CacheSealer::seal(text);
      // Text that comes back without the sealed form is treated as if there were no key, so the
      // credential rule below applies to it as well.
      if (sealed && !CacheSealer::isSealed(*sealed)) sealed.reset();
      // No key and credentials in the list: nothing is written, neither to the file nor to the
      // store.
      if (!sealed && carriesCredentials(services_json)) {
        CacheSealer::reportKeyUnavailable(std::string(kCacheName));
        co_return;
      }
      const std::string stored = sealed ? *sealed : text;
      // The directory must exist before the temporary file can be created beside the target.
      co_await _options.files->createDirectories(parentPath(*path));
      co_await _options.files->replace(*path, stored, *path + ".tmp", kOwnerOnly);
    } else if (_options.storage) {
      co_await _options.storage->write(std::string(kStorageItem), text);
    }
  } catch (...) {
    logCache("Error saving active services: " + toolkit::async::describe(std::current_exception()));
  }
}

// --- reading ------------------------------------------------------------------------------

Future<std::optional<CachedActiveServices>> ActiveServicesCacheService::getCached() { return getCachedTask(); }

// The store is asked when the file gave no text: no path, no file, or contents that could not be
// opened. An empty text from the file still counts as text, so it does not lead to the store.
Task<std::optional<std::string>> ActiveServicesCacheService::readStoredText() {
  std::optional<std::string> text;
  const std::optional<std::string> path = file();
  if (path && _options.files) {
    const FileStatus status = co_await _options.files->status(*path);
    if (status.exists()) {
      const std::string stored = co_await _options.files->readAll(*path);
      text = co_await CacheSealer::open(stored);
    }
  }
  if (!text && _options.storage) text = co_await _options.storage->read(std::string(kStorageItem));
  co_return text;
}

// Answers with no list instead of failing. A wrong shape gives nullopt quietly; broken JSON, an
// invalid timestamp or a read error gives it with a log line.
Task<std::optional<CachedActiveServices>> ActiveServicesCacheService::getCachedTask() {
  std::optional<CachedActiveServices> result;
  try {
    const std::optional<std::string> text = co_await readStoredText();
    if (!text || text->empty()) co_return std::nullopt;
    json::Result<Json> read = json::parse(*text);
    if (!read) throw toolkit::async::StateError("the cache is not JSON: " + read.error().message);
    const Json parsed = std::move(read).value();
    if (!parsed.is_object()) co_return std::nullopt;
    const auto timestamp = parsed.find("timestamp");
    const auto services = parsed.find("services");
    if (timestamp == parsed.end() || !timestamp->is_string() || services == parsed.end() || !services->is_array()) {
      co_return std::nullopt;
    }
    // The time is checked for form only and not passed on, so a list is returned whatever its age.
    if (!time::parseIso8601(timestamp->get<std::string>())) {
      throw toolkit::async::StateError("the cache's timestamp is not a time: " + timestamp->get<std::string>());
    }
    CachedActiveServices cached;
    for (const auto& element : *services) {
      // One element that is no object discards the whole list; a shortened one would look as if
      // services had been removed.
      if (!element.is_object()) co_return std::nullopt;
      cached.services.push_back(ActiveService::fromJson(element));
    }
    result = std::move(cached);
  } catch (...) {
    logCache("Error reading cache: " + toolkit::async::describe(std::current_exception()));
    result.reset();
  }
  co_return result;
}

Future<void> ActiveServicesCacheService::prime() { return primeTask(); }

Task<> ActiveServicesCacheService::primeTask() {
  const std::optional<CachedActiveServices> cached = co_await getCachedTask();
  // An empty or unreadable cache leaves the remembered list as it was.
  if (!cached || cached->services.empty()) co_return;
  _lastKnown = std::make_shared<const ActiveServiceList>(cached->services);
  _lastKnownRevision = revision();
}

// --- degraded answers ---------------------------------------------------------------------

ActiveServiceList ActiveServicesCacheService::reconcile(const ActiveServiceList& fresh,
                                                        const ActiveServiceList& cached) {
  // If the cached list holds an id twice, the later entry wins.
  std::map<std::string, ActiveServicePtr> byId;
  for (const auto& s : cached) {
    if (s) byId[s->id()] = s;
  }
  ActiveServiceList out;
  out.reserve(fresh.size());
  // The fresh list decides which services exist and in what order; the cache only lends fuller
  // copies. With fresh [a without protocols, b] and cached [a with two protocols, c], the result
  // is [cached a, b]: c does not return. A service with a summary, provisioning or an operation
  // under way keeps its fresh form, since missing protocols are then explained.
  for (const auto& s : fresh) {
    const auto known = s ? byId.find(s->id()) : byId.end();
    const bool degraded = s && !s->configurationSummary() && !s->provisioning() && !s->operation() &&
                          s->protocols().empty() && known != byId.end() && !known->second->protocols().empty();
    out.push_back(degraded ? known->second : s);
  }
  return out;
}

bool ActiveServicesCacheService::isResponseDegraded(const ActiveServiceList& fresh,
                                                    const std::optional<CachedActiveServices>& cached) {
  if (!cached) return false;
  for (const auto& s : fresh) {
    if (!s || s->configurationSummary()) continue;
    for (const auto& c : cached->services) {
      if (!c || c->id() != s->id()) continue;
      // Only a complete loss counts: from 3 protocols to 0 is degraded, from 3 to 1 is not.
      if (!c->protocols().empty() && s->protocols().empty()) {
        logCache("Service " + s->id() + " lost protocols (had " + std::to_string(c->protocols().size()) +
                 ", now 0) \u2014 treating response as degraded");
        return true;
      }
      // Only the first cached entry with this id is compared.
      break;
    }
  }
  return false;
}

// --- refresh requests ---------------------------------------------------------------------

IsCurrent ActiveServicesCacheService::scopeCheck(RefreshOptions options) const {
  std::optional<AccountRequestScope> scope = std::move(options.accountScope);
  // The account is captured when the request is made, so a switch while the work is under way
  // turns the check false and ends the remaining steps.
  if (!scope && _options.session != nullptr) scope = captureAccountRequestScope(*_options.session);
  return [scope = std::move(scope), isCurrent = std::move(options.isCurrent)] {
    return (!scope || scope->isCurrentNativeSession()) && holds(isCurrent);
  };
}

Future<void> ActiveServicesCacheService::requestRefresh(RefreshOptions options) {
  return refreshTask(scopeCheck(std::move(options)));
}

// The check is repeated between steps because raising the counter can set off other code, and the
// account may change then. Steps already taken are not undone. The check goes on to clear() as
// well, since that runs asynchronously.
Task<> ActiveServicesCacheService::refreshTask(IsCurrent current) {
  if (!current()) co_return;
  ++_configurationRequestEpoch;
  if (!current()) co_return;
  _refreshRequests.setValue(_refreshRequests.value() + 1);
  if (!current()) co_return;
  co_await configurations().clear(current);
}

Future<void> ActiveServicesCacheService::invalidateAfterReinstallOrChangeLocation(std::string serviceId,
                                                                                  RefreshOptions options) {
  return invalidateTask(std::move(serviceId), scopeCheck(std::move(options)));
}

Task<> ActiveServicesCacheService::invalidateTask(std::string serviceId, IsCurrent current) {
  if (!current()) co_return;
  ++_configurationRequestEpoch;
  if (!current()) co_return;
  // The one service's configuration is dropped before the general refresh announces itself. The
  // epoch moves twice on this path, for instance from 5 to 6 here and to 7 in refreshTask.
  co_await configurations().invalidate(std::move(serviceId), current);
  if (!current()) co_return;
  co_await refreshTask(current);
}

// --- clearing -----------------------------------------------------------------------------

Future<void> ActiveServicesCacheService::clear() { return clearTask(); }

Task<> ActiveServicesCacheService::clearTask() {
  ++_configurationRequestEpoch;
  co_await configurations().clear();
  _lastKnown.reset();
  _lastKnownRevision.reset();
  // The same bracket as in saveTask, so a reseal cannot write an old list back after the removal.
  ++_mutationSerial;
  ++_mutationsInFlight;
  const std::exception_ptr failure = co_await failureOf(Future<void>(removeStored()));
  // Unlike a save, a clear only logs a failed removal; its caller does not hear of it.
  if (failure) logCache("Error clearing cache: " + toolkit::async::describe(failure));
  ++_mutationSerial;
  --_mutationsInFlight;
}

Task<> ActiveServicesCacheService::removeStored() {
  // Removing the file while a reseal is still writing could let that write bring it back.
  const std::exception_ptr resealFailure = co_await failureOf(Future<void>(waitForReseal()));
  (void)resealFailure;  // the reseal's own caller hears of it; the clear goes on
  co_await yieldOnce();
  const std::optional<std::string> path = file();
  if (path && _options.files) {
    const FileStatus status = co_await _options.files->status(*path);
    if (status.exists()) co_await _options.files->remove(*path);
  }
  // Both places are emptied, because reading falls back to the store once the file is gone.
  if (_options.storage) co_await _options.storage->deleteKey(std::string(kStorageItem));
}

// --- reseal migration ---------------------------------------------------------------------

Future<void> ActiveServicesCacheService::resealIfPlain() {
  // Callers that overlap share one run, so two reseals do not work on the same file.
  if (_resealing) return *_resealing;
  const Future<void> run = reseal(_mutationSerial);
  // Stored before the callback is attached: if the run is already complete, the callback can still
  // find the entry and clear it. The comparison keeps it from clearing the entry of a later run.
  _resealing = run;
  run.onComplete([this, run](const Future<void>&) {
    if (_resealing && *_resealing == run) _resealing.reset();
  });
  return run;
}

Task<> ActiveServicesCacheService::reseal(std::int64_t serial) {
  // A save or a clear that began meanwhile wins: its content is newer than the plain file.
  const auto undisturbed = [this, serial] { return _mutationSerial == serial && _mutationsInFlight == 0; };
  if (!undisturbed()) co_return;
  const std::optional<std::string> path = file();
  if (!path || !_options.files) co_return;
  // Any plain list is sealed once a key exists, as a save would seal it now.
  const auto isList = [](const std::string& text) {
    // Text that is not a JSON object, or that breaks the size bound, is not taken for a list.
    const std::optional<Json> parsed = json::readBounded(text, kMaxFileBytes);
    return parsed && parsed->is_object();
  };
  // The same condition goes along as stillWanted, because a save can begin after the check above
  // while the file is being read or sealed.
  const Future<ResealOutcome> resealing = resealPlainFile({.files = _options.files,
                                                           .path = *path,
                                                           .maxBytes = kMaxFileBytes,
                                                           .isContent = isList,
                                                           .stillWanted = undisturbed});
  co_await resealing;
}

}  // namespace korvel::app
