#include "app/services/caches/service_configuration_cache.h"

#include <map>
#include <utility>

#include "app/services/caches/cache_sealer.h"
#include "app/services/caches/cache_file_location.h"
#include "app/services/caches/cache_reseal.h"
#include "app/utils/failure_of.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

using json::Json;
using toolkit::async::Future;
using toolkit::async::Task;

bool hasVersion(const ActiveServicePtr& service) { return service && service->configurationVersion(); }

std::string textMember(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Drops the entries inserted first until the map fits both bounds.
void trimToBounds(Json& entries) {
  while (!entries.empty() && (entries.size() > ServiceConfigurationCache::kMaxEntries ||
                              entries.dump().size() > ServiceConfigurationCache::kMaxJsonBytes)) {
    entries.erase(entries.begin());
  }
}

}  // namespace

ServiceConfigurationCache& ServiceConfigurationCache::instance() {
  static ServiceConfigurationCache* cache = new ServiceConfigurationCache();
  return *cache;
}

std::string ServiceConfigurationCache::entryKey(const std::string& owner, const std::string& serviceId,
                                                const std::string& version, const std::string& protocol, bool withQr) {
  Json key = Json::array();
  key.push_back(owner);
  key.push_back(serviceId);
  key.push_back(version);
  key.push_back(protocol);
  key.push_back(withQr);
  return key.dump();
}

ServiceConfigurationCache::Check ServiceConfigurationCache::currentFrom(IsCurrent isCurrent) const {
  const std::int64_t epoch = _epoch;
  return [this, epoch, isCurrent = std::move(isCurrent)] { return _epoch == epoch && holds(isCurrent); };
}

void ServiceConfigurationCache::accept(Json entries) {
  _entries = std::move(entries);
  _loaded = true;
  _loadedEpoch = _epoch;
  _loadedWrites = _writes;
}

std::optional<std::string> ServiceConfigurationCache::file() const {
  return cacheFileLocation(_options.memoryOnly, _options.folder, kFileName);
}

const time::Clock& ServiceConfigurationCache::clock() const {
  if (_options.clock != nullptr) return *_options.clock;
  return toolkit::async::detail::requireCurrentExecutor("ServiceConfigurationCache").clock();
}

Task<> ServiceConfigurationCache::load(Check check) {
  while (!memoryValid() && check()) {
    if (!_loading) {
      const Future<bool> reading = _physical.add([this, check] { return read(check); });
      _loading = reading;
      const std::exception_ptr failure = co_await failureOf(reading);
      if (_loading && *_loading == reading) _loading.reset();
      if (failure) std::rethrow_exception(failure);
    } else {
      const Future<bool> reading = *_loading;
      co_await reading;
      if (!check() || memoryValid()) break;
    }
  }
}

Task<bool> ServiceConfigurationCache::read(Check check) {
  if (!check()) co_return false;
  if (_fileSuspect) {
    accept(Json::object());
    co_return true;
  }
  const std::optional<std::string> path = file();
  if (!path || !_options.files) {
    accept(Json::object());
    co_return true;
  }
  Json entries = Json::object();
  bool failed = false;
  try {
    const FileStatus status = co_await _options.files->status(*path);
    if (!check()) co_return false;
    // A file over the bound is not even read: it counts as empty and the next write
    // replaces it.
    if (status.exists() && status.size <= kMaxFileBytes) {
      const std::string text = co_await _options.files->readAll(*path);
      if (!check()) co_return false;
      if (text.size() <= kMaxFileBytes) {
        const std::optional<std::string> opened = co_await CacheSealer::open(text);
        if (!check()) co_return false;
        const json::Result<Json> parsed = opened ? json::parse(*opened) : json::Result<Json>(Json());
        if (parsed && parsed->is_object()) {
          for (const auto& [key, value] : parsed->items()) {
            if (value.is_object()) entries[key] = value;
          }
        }
      }
    }
  } catch (...) {
    failed = true;
  }
  if (failed) entries = Json::object();
  if (!check()) co_return false;
  accept(std::move(entries));
  co_return true;
}

Task<bool> ServiceConfigurationCache::ensureRead(Check check) {
  if (memoryValid()) co_return true;
  co_return co_await read(check);
}

Task<bool> ServiceConfigurationCache::persist(std::string text, Check check) {
  if (!check()) co_return false;
  const std::optional<std::string> path = file();
  if (!path || !_options.files) {
    if (_options.memoryOnly) {
      _fileSuspect = false;
      co_return true;
    }
    co_return false;
  }
  const std::string temporary = *path + ".tmp";
  bool placed = false;
  bool outcome = false;
  std::exception_ptr failure;
  try {
    const std::string sealed = co_await CacheSealer::sealOrPlain(text, std::string(kCacheName));
    const bool writable = CacheSealer::isSealed(sealed) || sealed == "{}";
    if (writable && check()) {
      co_await _options.files->createDirectories(parentPath(*path));
      co_await CacheSealer::writeTemp(temporary, sealed, CacheSealer::isSealed(sealed));
      if (check()) {
        _fileSuspect = true;
        ++_writes;
        co_await _options.files->rename(temporary, *path);
        placed = true;
        outcome = check();
      }
    }
  } catch (...) {
    failure = std::current_exception();
    outcome = false;
  }
  // Clean-up: no temporary is left behind, and a file placed for an operation that is no
  // longer current does not stay.
  try {
    const FileStatus leftover = co_await _options.files->status(temporary);
    if (leftover.exists()) co_await _options.files->remove(temporary);
    if (placed && !check()) {
      _fileSuspect = true;
      const FileStatus placedFile = co_await _options.files->status(*path);
      if (placedFile.exists()) co_await _options.files->remove(*path);
      ++_writes;
    }
  } catch (...) {
    if (placed) _fileSuspect = true;
    co_return false;
  }
  if (outcome && check()) {
    _fileSuspect = false;
    co_return true;
  }
  co_return false;
}

Future<ActiveServicePtr> ServiceConfigurationCache::get(std::string owner, ActiveServicePtr service,
                                                        std::string protocol, bool withQr, IsCurrent isCurrent,
                                                        bool allowStale) {
  return getTask(std::move(owner), std::move(service), std::move(protocol), withQr, std::move(isCurrent), allowStale);
}

Task<ActiveServicePtr> ServiceConfigurationCache::getTask(std::string owner, ActiveServicePtr service,
                                                          std::string protocol, bool withQr, IsCurrent isCurrent,
                                                          bool allowStale) {
  if (!holds(isCurrent) || owner.empty() || !hasVersion(service)) co_return nullptr;
  const Check current = currentFrom(std::move(isCurrent));
  co_await load(current);
  if (!current()) co_return nullptr;
  const Future<ActiveServicePtr> step = _physical.add(
      [this, owner, service, protocol, withQr, allowStale, current] {
        return lookupStep(owner, service, protocol, withQr, allowStale, current);
      });
  ActiveServicePtr found = co_await step;
  co_return current() ? found : nullptr;
}

Task<ActiveServicePtr> ServiceConfigurationCache::lookupStep(std::string owner, ActiveServicePtr service,
                                                             std::string protocol, bool withQr, bool allowStale,
                                                             Check check) {
  if (!co_await ensureRead(check)) co_return nullptr;
  const std::vector<bool> flags = withQr ? std::vector<bool>{true} : std::vector<bool>{false, true};
  const time::MicroTime now = time::toMicroTime(clock().wallNow());
  for (const bool flag : flags) {
    const auto it = _entries.find(entryKey(owner, service->id(), *service->configurationVersion(), protocol, flag));
    if (it == _entries.end()) continue;
    const std::optional<time::MicroTime> saved = time::parseIso8601(textMember(*it, "saved"));
    if (!saved) continue;
    if (!allowStale && now - *saved >= kFreshFor) continue;
    const auto data = it->find("data");
    if (data == it->end()) continue;
    try {
      co_return ActiveService::fromJson(*data);
    } catch (...) {
    }
  }
  co_return nullptr;
}

Future<void> ServiceConfigurationCache::put(std::string owner, ActiveServicePtr service, std::string protocol,
                                            bool withQr, IsCurrent isCurrent) {
  return putTask(std::move(owner), std::move(service), std::move(protocol), withQr, std::move(isCurrent));
}

Task<> ServiceConfigurationCache::putTask(std::string owner, ActiveServicePtr service, std::string protocol,
                                          bool withQr, IsCurrent isCurrent) {
  if (!holds(isCurrent) || owner.empty() || !hasVersion(service)) co_return;
  const Check current = currentFrom(std::move(isCurrent));
  co_await load(current);
  if (!current()) co_return;
  const Future<void> step = _physical.add(
      [this, owner, service, protocol, withQr, current] { return putStep(owner, service, protocol, withQr, current); });
  co_await step;
}

Task<> ServiceConfigurationCache::putStep(std::string owner, ActiveServicePtr service, std::string protocol,
                                          bool withQr, Check check) {
  if (!co_await ensureRead(check)) co_return;
  if (!check()) co_return;
  const std::string& version = *service->configurationVersion();
  Json copy = Json::object();
  for (const auto& [key, entry] : _entries.items()) {
    const bool olderVersion = textMember(entry, "owner") == owner && textMember(entry, "id") == service->id() &&
                              textMember(entry, "version") != version;
    if (!olderVersion) copy[key] = entry;
  }
  Json entry = Json::object();
  entry["owner"] = owner;
  entry["id"] = service->id();
  entry["version"] = version;
  entry["saved"] = time::formatIso8601(clock().wallNow());
  entry["data"] = service->toJson();
  copy[entryKey(owner, service->id(), version, protocol, withQr)] = std::move(entry);
  trimToBounds(copy);
  co_await replaceStep(std::move(copy), check);
}

Task<> ServiceConfigurationCache::replaceStep(Json copy, Check check) {
  const bool written = co_await persist(copy.dump(), check);
  if (written && check()) accept(std::move(copy));
}

Future<void> ServiceConfigurationCache::invalidate(std::string serviceId, IsCurrent isCurrent) {
  return invalidateTask(std::move(serviceId), std::move(isCurrent));
}

Task<> ServiceConfigurationCache::invalidateTask(std::string serviceId, IsCurrent isCurrent) {
  if (!holds(isCurrent)) co_return;
  const Check before = currentFrom(isCurrent);
  co_await load(before);
  if (!before()) co_return;
  ++_epoch;
  _fileSuspect = true;
  Json copy = Json::object();
  for (const auto& [key, entry] : _entries.items()) {
    if (textMember(entry, "id") != serviceId) copy[key] = entry;
  }
  _entries = copy;
  _loadedEpoch = _epoch;
  const Check current = currentFrom(std::move(isCurrent));
  const Future<void> step = _physical.add([this, copy, current] { return replaceStep(copy, current); });
  co_await step;
}

Future<void> ServiceConfigurationCache::reconcile(std::string owner, std::vector<ActiveServicePtr> services,
                                                  IsCurrent isCurrent) {
  return reconcileTask(std::move(owner), std::move(services), std::move(isCurrent));
}

Task<> ServiceConfigurationCache::reconcileTask(std::string owner, std::vector<ActiveServicePtr> services,
                                                IsCurrent isCurrent) {
  const Check current = currentFrom(std::move(isCurrent));
  co_await load(current);
  if (!current()) co_return;
  const Future<void> step =
      _physical.add([this, owner, services, current] { return reconcileStep(owner, services, current); });
  co_await step;
}

Task<> ServiceConfigurationCache::reconcileStep(std::string owner, std::vector<ActiveServicePtr> services,
                                                Check check) {
  if (!co_await ensureRead(check)) co_return;
  if (!check()) co_return;
  std::map<std::string, std::optional<std::string>> versions;
  for (const auto& s : services) {
    if (s) versions[s->id()] = s->configurationVersion();
  }
  Json copy = Json::object();
  for (const auto& [key, entry] : _entries.items()) {
    bool keep = textMember(entry, "owner") != owner;
    if (!keep) {
      const auto fresh = versions.find(textMember(entry, "id"));
      const auto version = entry.find("version");
      keep = fresh != versions.end() && fresh->second && version != entry.end() && version->is_string() &&
             version->get<std::string>() == *fresh->second;
    }
    if (keep) copy[key] = entry;
  }
  if (copy.size() < _entries.size()) co_await replaceStep(std::move(copy), check);
}

Future<void> ServiceConfigurationCache::clear(IsCurrent isCurrent) {
  if (!holds(isCurrent)) return toolkit::async::makeReadyFuture();
  ++_epoch;
  _fileSuspect = true;
  accept(Json::object());
  const Check current = currentFrom(std::move(isCurrent));
  return _physical.add([this, current] { return clearStep(current); });
}

Task<> ServiceConfigurationCache::clearStep(Check check) {
  const bool written = co_await persist("{}", check);
  if (written && check()) accept(Json::object());
}

Future<void> ServiceConfigurationCache::resealIfPlain() {
  return _physical.add([this] { return resealStep(); });
}

Task<> ServiceConfigurationCache::resealStep() {
  const std::optional<std::string> path = file();
  if (!path || !_options.files) co_return;
  const Future<ResealOutcome> resealing =
      resealPlainFile({.files = _options.files, .path = *path, .maxBytes = kMaxFileBytes});
  if (co_await resealing == ResealOutcome::sealed) ++_writes;
}

}  // namespace korvel::app
