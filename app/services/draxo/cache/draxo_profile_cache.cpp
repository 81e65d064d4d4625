/*
 * Keeps a warm and an offline profile per service in sealed files, and the canary marks in one
 * unsealed file of the same folder. Stores, invalidations and resealing go through one serial
 * queue; loads and canary calls start directly. A profile that finds no folder or no seal key is
 * held in memory, and loads look there before the disk. Long tasks ask isCurrent again after
 * waits, so superseded work stops before it replaces a file. File errors end inside the tasks: a
 * failed load gives none and a failed store reports nothing.
 */
#include "app/services/draxo/cache/draxo_profile_cache.h"

#include <filesystem>
#include <map>
#include <vector>

#include "app/services/caches/cache_file_location.h"
#include "app/services/caches/cache_file_read.h"
#include "app/services/caches/cache_reseal.h"
#include "app/services/caches/cache_sealer.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr std::string_view kWarmPrefix = "profile_";
// Begins with the warm prefix as well, so isProfileFile recognises both kinds with one test.
constexpr std::string_view kOfflinePrefix = "profile_offline_";
// How deep and how wide the legacy folder is walked; an earlier version kept a flat folder.
constexpr int kMaxLegacyDepth = 8;
constexpr std::size_t kMaxLegacyEntries = 4096;

struct CacheState {
  DraxoProfileCache::Config config;
  // Raised by invalidate for one service, while generation is raised by invalidateAll for all.
  // revisionFor returns both, so either kind makes an earlier revision unequal.
  std::map<std::string, std::uint64_t> serviceRevisions;
  std::uint64_t generation = 0;
  std::unique_ptr<toolkit::async::SerialQueue> queue = std::make_unique<toolkit::async::SerialQueue>();
  std::uint64_t temporaryCounter = 0;
  // Means that the removal of the legacy folder was started, not that it succeeded.
  bool legacyLooked = false;
  // Profile records (file name -> record JSON text) that could not be written sealed.
  std::map<std::string, std::string> held;
  // The canary marks while there is no folder to keep them in.
  json::Json memoryCanary = json::Json::object();
};

// With no destructor run at exit, a coroutine that finishes late still finds its state.
CacheState& state() {
  static auto* s = new CacheState();  // process-wide, never freed
  return *s;
}

// The id "a/b" gives profile_a_b.json.
std::string warmName(std::string_view serviceId) {
  return std::string(kWarmPrefix) + DraxoProfileCache::safeServiceId(serviceId) + ".json";
}
std::string offlineName(std::string_view serviceId) {
  return std::string(kOfflinePrefix) + DraxoProfileCache::safeServiceId(serviceId) + ".json";
}
// Profile files are sealed; the canary file is not.
bool isProfileFile(std::string_view name) { return name.starts_with(kWarmPrefix); }

// Leaves folderOf by exception. The store and delete tasks swallow it, so superseded work ends
// without an error for the caller.
void superseded() { throw toolkit::async::StateError(DraxoProfileCache::kSuperseded); }

// Invalid UTF-8 is replaced, not refused. Should writing still fail, "{}" is returned, which
// DraxoCachedProfile::fromJson refuses for its missing schema_version.
std::string compact(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? std::move(text).value() : std::string("{}");
}

// Removes a folder and what it holds; links are removed as links.
Task<void> removeTree(std::shared_ptr<FileSystem> files, std::string folder, int depth) {
  // The top folder has depth 0, so nine levels are walked and deeper ones stay.
  if (depth > kMaxLegacyDepth) co_return;
  const Future<std::vector<DirectoryEntry>> listed = files->list(folder);
  const std::vector<DirectoryEntry> entries = co_await listed;
  std::size_t seen = 0;
  for (const DirectoryEntry& entry : entries) {
    // The count starts anew in each folder. Stopping at entry 4097 also skips the removal of this
    // folder, which still has entries.
    if (++seen > kMaxLegacyEntries) co_return;
    const std::string child = joinPath(folder, entry.name);
    if (entry.status.kind == FileKind::directory) {
      const Future<void> inner = removeTree(files, child, depth + 1);
      co_await inner;
    } else {
      const Future<void> removed = files->remove(child);
      co_await removed;
    }
  }
  // Children go first, so that the folder is empty when its own turn comes.
  const Future<void> removed = files->remove(folder);
  co_await removed;
}

// The one-time removal of the folder an earlier version kept in the support folder: only a
// real folder, named as ours, directly inside the resolved support folder, and not the
// folder the cache lives in now.
Task<void> removeLegacyFolder(std::shared_ptr<FileSystem> files, std::function<std::string()> supportFolder,
                              std::string liveFolder) {
  try {
    // Without a callback the path is empty and nothing is removed.
    const std::string support = supportFolder ? supportFolder() : std::string();
    if (support.empty() || !std::filesystem::path(support).is_absolute()) co_return;
    const std::string legacy = joinPath(support, std::string(DraxoProfileCache::kFolderName));
    const Future<FileStatus> found = files->status(legacy);
    if ((co_await found).kind != FileKind::directory) co_return;
    const Future<std::string> supportResolved = files->canonical(support);
    const std::string home = co_await supportResolved;
    const Future<std::string> legacyResolved = files->canonical(legacy);
    const std::string resolved = co_await legacyResolved;
    // Resolved paths are compared. If the folder led to /data/old, its parent /data would differ
    // from home and nothing would be deleted. A support folder that resolves to "/" is refused
    // too.
    if (home.empty() || home == "/" || parentPath(resolved) != home ||
        fileName(resolved) != DraxoProfileCache::kFolderName) {
      co_return;
    }
    const Future<std::string> liveResolved = files->canonical(liveFolder);
    const std::string live = co_await liveResolved;
    // Deleting the legacy folder must not take the live one with it, whether they are the same or
    // the live one lies inside. The added "/" keeps a sibling such as /s/cache2 from counting as
    // inside /s/cache.
    if (live == resolved || live.starts_with(resolved + "/")) co_return;
    const Future<void> removed = removeTree(files, legacy, 0);
    co_await removed;
  } catch (...) {
  }
}

// The cache folder, made when missing; none when the cache has no folder (memory only).
Task<std::optional<std::string>> folderOf(IsCurrent isCurrent) {
  CacheState& s = state();
  // A copy, because configure may replace the state's config during the waits below; the copy also
  // keeps the file system object alive.
  const DraxoProfileCache::Config config = s.config;
  if (!config.files) co_return std::nullopt;
  const std::optional<std::string> folder =
      cacheFileLocation(config.memoryOnly, config.cacheFolder, DraxoProfileCache::kFolderName);
  if (!folder) co_return std::nullopt;
  // A superseded caller gets an exception and not nullopt, since nullopt already means that the
  // cache has no folder.
  if (!holds(isCurrent)) superseded();
  const Future<FileStatus> found = config.files->status(*folder);
  const FileStatus status = co_await found;
  if (!holds(isCurrent)) superseded();
  if (status.kind != FileKind::directory) {
    const Future<void> made = config.files->createDirectories(*folder);
    co_await made;
    if (!holds(isCurrent)) superseded();
  }
  if (!s.legacyLooked) {
    // Set before the start, so later calls do not start the removal again, whatever its outcome.
    s.legacyLooked = true;
    // Not waited for: a leftover of an earlier version must not slow a connect.
    removeLegacyFolder(config.files, config.supportFolder, *folder).future().ignore();
  }
  co_return folder;
}

// Writes text over target through a temporary file. A profile file is sealed first; without
// a seal key its record stays in memory (held) and any older file of that name goes.
Task<void> writeAtomically(std::string target, std::string text, IsCurrent isCurrent) {
  // Returns quietly when superseded, so writeCleanly sees no failure and has nothing to clean up.
  if (!holds(isCurrent)) co_return;
  CacheState& s = state();
  const std::shared_ptr<FileSystem> files = s.config.files;
  const std::string name = fileName(target);
  const bool sealed = isProfileFile(name);
  // For profile_7.json the first temporary is profile_7.json.1.tmp and the next write gets a
  // higher number. It lies beside the target, so the rename stays within one folder and the target
  // is replaced only once the bytes are written.
  const std::string temporary = target + "." + std::to_string(++s.temporaryCounter) + ".tmp";
  std::string bytes = text;
  if (sealed) {
    const Future<std::optional<std::string>> sealing = CacheSealer::seal(text);
    const std::optional<std::string> box = co_await sealing;
    // A result that isSealed does not recognise is treated like a missing key, so the record is
    // not written to disk in plain form here.
    if (!box || !CacheSealer::isSealed(*box)) {
      CacheSealer::reportKeyUnavailable(std::string(DraxoProfileCache::kSealedCacheName));
      if (!holds(isCurrent)) co_return;
      // Held before the older file is removed: a load in between finds the new record and not the
      // outdated file.
      s.held[name] = std::move(text);
      const Future<void> dropped = removeIfPresent(files, target);
      co_await dropped;
      co_return;
    }
    bytes = *box;
  }
  if (!holds(isCurrent)) co_return;
  const Future<void> written = CacheSealer::writeTemp(temporary, bytes, sealed);
  co_await written;
  // The target is still untouched at this point, so dropping the temporary undoes the whole write.
  if (!holds(isCurrent)) {
    const Future<void> dropped = removeIfPresent(files, temporary);
    co_await dropped;
    co_return;
  }
  const Future<void> moved = files->rename(temporary, target);
  co_await moved;
  // Loads look in held first, so a record left there would hide the file just written. It goes
  // only after the rename, because a rename that throws must leave it in place.
  if (sealed) s.held.erase(name);
}

// The write, with every temporary of the target removed after a failure (they are this
// cache's own: the queue runs one write at a time).
Task<void> writeCleanly(std::string target, std::string text, IsCurrent isCurrent) {
  // Carried out of the catch block, where co_await is not allowed, and rethrown once the
  // temporaries are cleaned up.
  std::exception_ptr failure;
  try {
    const Future<void> written = writeAtomically(target, std::move(text), isCurrent);
    co_await written;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  const std::shared_ptr<FileSystem> files = state().config.files;
  try {
    const Future<std::vector<DirectoryEntry>> listed = files->list(parentPath(target));
    const std::vector<DirectoryEntry> entries = co_await listed;
    // For profile_7.json this takes profile_7.json.3.tmp and leaves profile_70.json.3.tmp alone.
    const std::string prefix = fileName(target) + ".";
    for (const DirectoryEntry& entry : entries) {
      if (!entry.name.starts_with(prefix) || !entry.name.ends_with(".tmp")) continue;
      const Future<void> dropped = removeIfPresent(files, joinPath(parentPath(target), entry.name));
      co_await dropped;
    }
  } catch (...) {
  }
  // The caller gets the write's own error, even when the cleaning failed as well.
  std::rethrow_exception(failure);
}

// Swallows each failure, the superseded exception included, so the future completes either way and
// a failed store cannot fail a connect.
Task<void> storeTask(std::string name, std::string record, IsCurrent isCurrent) {
  try {
    const Future<std::optional<std::string>> found = folderOf(isCurrent);
    const std::optional<std::string> folder = co_await found;
    if (!folder) {
      // folderOf returns nullopt before it asks isCurrent, so the question is asked here, before a
      // stale record can replace a held one.
      if (holds(isCurrent)) state().held[name] = std::move(record);
      co_return;
    }
    const Future<void> written = writeCleanly(joinPath(*folder, name), std::move(record), isCurrent);
    co_await written;
  } catch (...) {
  }
}

Future<void> queueStore(std::string name, const DraxoCachedProfile& profile, IsCurrent isCurrent) {
  // Serialized now and not when the task runs, because profile is a reference that may be gone by
  // then. The queued work owns its text.
  std::string record = compact(profile.toJson());
  return state().queue->add([name = std::move(name), record = std::move(record), isCurrent = std::move(isCurrent)] {
    return storeTask(name, record, isCurrent).future();
  });
}

// Parses a record under the size limit and accepts it only for the service asked for. Different
// ids can share a file name, as "a/b" and "a_b" do, and the stored id keeps one from getting the
// other's profile.
std::optional<DraxoCachedProfile> recordOf(std::string_view text, const std::string& serviceId) {
  const std::optional<json::Json> file = json::readBounded(text, DraxoProfileCache::kMaxProfileFileBytes);
  if (!file) return std::nullopt;
  std::optional<DraxoCachedProfile> profile = DraxoCachedProfile::fromJson(*file);
  if (!profile || profile->serviceId != serviceId) return std::nullopt;
  return profile;
}

Task<std::optional<DraxoCachedProfile>> loadTask(std::string name, std::string serviceId) {
  try {
    CacheState& s = state();
    // A held record decides alone: when it does not read as a profile of this service, the answer
    // is none and the disk is not tried.
    if (const auto held = s.held.find(name); held != s.held.end()) co_return recordOf(held->second, serviceId);
    const Future<std::optional<std::string>> found = folderOf(nullptr);
    const std::optional<std::string> folder = co_await found;
    if (!folder) co_return std::nullopt;
    const Future<std::optional<std::string>> read =
        readCacheFile(s.config.files, joinPath(*folder, name), DraxoProfileCache::kMaxProfileFileBytes);
    const std::optional<std::string> stored = co_await read;
    if (!stored) co_return std::nullopt;
    const Future<std::optional<std::string>> opening = CacheSealer::open(*stored);
    const std::optional<std::string> text = co_await opening;
    if (!text) co_return std::nullopt;
    co_return recordOf(*text, serviceId);
  } catch (...) {
  }
  co_return std::nullopt;
}

Task<void> deleteTask(std::vector<std::string> names, IsCurrent isCurrent) {
  try {
    for (const std::string& name : names) {
      if (!holds(isCurrent)) co_return;
      // Held records go before the folder is looked up, so they are dropped even when there is no
      // folder or it cannot be reached.
      state().held.erase(name);
    }
    const Future<std::optional<std::string>> found = folderOf(isCurrent);
    const std::optional<std::string> folder = co_await found;
    if (!folder) co_return;
    // Each copy on its own: a failed deletion of one does not keep the other.
    for (const std::string& name : names) {
      if (!holds(isCurrent)) co_return;
      const Future<void> removed = removeIfPresent(state().config.files, joinPath(*folder, name));
      co_await removed;
    }
  } catch (...) {
  }
}

Task<void> deleteAllTask(IsCurrent isCurrent) {
  try {
    if (!holds(isCurrent)) co_return;
    state().held.clear();
    const Future<std::optional<std::string>> found = folderOf(isCurrent);
    const std::optional<std::string> folder = co_await found;
    if (!folder) co_return;
    const std::shared_ptr<FileSystem> files = state().config.files;
    const Future<std::vector<DirectoryEntry>> listed = files->list(*folder);
    const std::vector<DirectoryEntry> entries = co_await listed;
    for (const DirectoryEntry& entry : entries) {
      // The canary file stays. Temporaries of profile files carry the same prefix and are removed
      // too.
      if (entry.status.kind != FileKind::regular || !isProfileFile(entry.name)) continue;
      if (!holds(isCurrent)) co_return;
      const Future<void> removed = files->remove(joinPath(*folder, entry.name));
      co_await removed;
    }
  } catch (...) {
  }
}

// Marks that cannot be read as a JSON object count as no marks; isCanary then answers false and
// shouldProbe true.
Task<json::Json> readCanary() {
  try {
    const Future<std::optional<std::string>> found = folderOf(nullptr);
    const std::optional<std::string> folder = co_await found;
    if (!folder) co_return state().memoryCanary;
    const Future<std::optional<std::string>> read =
        readCacheFile(state().config.files, joinPath(*folder, std::string(DraxoProfileCache::kCanaryFileName)),
                    DraxoProfileCache::kMaxCanaryFileBytes);
    const std::optional<std::string> text = co_await read;
    if (!text) co_return json::Json::object();
    std::optional<json::Json> marks = json::readBounded(*text, DraxoProfileCache::kMaxCanaryFileBytes);
    if (marks && marks->is_object()) co_return std::move(*marks);
  } catch (...) {
  }
  co_return json::Json::object();
}

Task<void> setCanaryTask(std::string serviceId, bool on, bool keepWarmCache) {
  try {
    const Future<json::Json> read = readCanary();
    json::Json marks = co_await read;
    // Replaces this service's mark and keeps the others that were read. The time is the start of
    // the quiet period shouldProbe measures.
    marks[serviceId] = json::Json{{"on", on}, {"at", time::formatIso8601(DraxoProfileCache::wallNow())}};
    const Future<std::optional<std::string>> found = folderOf(nullptr);
    const std::optional<std::string> folder = co_await found;
    if (!folder) {
      state().memoryCanary = marks;
    } else {
      const Future<void> written =
          writeCleanly(joinPath(*folder, std::string(DraxoProfileCache::kCanaryFileName)), compact(marks), nullptr);
      co_await written;
    }
  } catch (...) {
  }
  // Reached even when the mark could not be written, since that failure was swallowed above. The
  // warm profile goes and the offline copy stays.
  if (!on && !keepWarmCache) {
    const Future<void> dropped = DraxoProfileCache::invalidate(serviceId, nullptr, /*keepOffline=*/true);
    co_await dropped;
  }
}

Task<json::Json> canaryEntry(std::string serviceId) {
  const Future<json::Json> read = readCanary();
  const json::Json marks = co_await read;
  const auto it = marks.find(serviceId);
  // A null value stands for no mark; both callers test is_object before reading members.
  co_return it == marks.end() ? json::Json() : *it;
}

Task<bool> isCanaryTask(std::string serviceId) {
  const Future<json::Json> found = canaryEntry(std::move(serviceId));
  const json::Json entry = co_await found;
  // Compared as JSON values, so 1 or the text "true" does not count as on.
  co_return entry.is_object() && entry.value("on", json::Json()) == json::Json(true);
}

// Doubt leads to a probe: no mark, a mark that is on, or a time that does not parse all give true.
// Only an off mark younger than kCanaryQuietFor gives false; at exactly that age the service is
// probed again.
Task<bool> shouldProbeTask(std::string serviceId) {
  const Future<json::Json> found = canaryEntry(std::move(serviceId));
  const json::Json entry = co_await found;
  if (!entry.is_object() || entry.value("on", json::Json()) == json::Json(true)) co_return true;
  const auto at = entry.find("at");
  if (at == entry.end() || !at->is_string()) co_return true;
  const std::optional<time::MicroTime> parsed = time::parseIso8601(at->get<std::string>());
  if (!parsed) co_return true;
  const std::optional<time::WallTime> markedAt = time::toWallTime(*parsed);
  if (!markedAt) co_return true;
  co_return !(DraxoProfileCache::wallNow() - *markedAt < DraxoProfileCache::kCanaryQuietFor);
}

// Writes one profile file sealed: the record held for it, or the plain text it holds. False
// when there is no seal key (the pass ends); a failed write leaves the file and any held
// record as they were, and the pass goes on with the next file.
Task<bool> resealOne(std::shared_ptr<FileSystem> files, std::string path, std::optional<std::string> held) {
  // Stays at this value when resealPlainFile throws, and the function then returns true.
  ResealOutcome outcome = ResealOutcome::leftAlone;
  try {
    const Future<ResealOutcome> resealing = resealPlainFile(
        {.files = files, .path = path, .maxBytes = DraxoProfileCache::kMaxProfileFileBytes, .text = held});
    outcome = co_await resealing;
  } catch (...) {
  }
  if (outcome == ResealOutcome::noKey) co_return false;
  if (outcome != ResealOutcome::sealed || !held) co_return true;
  CacheState& s = state();
  // Erased only while it is still the text just sealed; a record that replaced it during the wait
  // is not on disk and must stay held.
  if (const auto it = s.held.find(fileName(path)); it != s.held.end() && it->second == *held) s.held.erase(it);
  co_return true;
}

Task<void> resealTask() {
  try {
    const Future<std::optional<std::string>> found = folderOf(nullptr);
    const std::optional<std::string> folder = co_await found;
    if (!folder) co_return;
    CacheState& s = state();
    const std::shared_ptr<FileSystem> files = s.config.files;
    // A copy, because resealOne erases from s.held, which would invalidate the iterator of a loop
    // over the map itself.
    const std::map<std::string, std::string> held = s.held;
    for (const auto& [name, record] : held) {
      const Future<bool> written = resealOne(files, joinPath(*folder, name), record);
      if (!co_await written) co_return;
    }
    const Future<std::vector<DirectoryEntry>> listed = files->list(*folder);
    const std::vector<DirectoryEntry> entries = co_await listed;
    for (const DirectoryEntry& entry : entries) {
      // Temporaries of profile files share the profile prefix, hence the separate suffix test; an
      // unfinished write must not be sealed as if it were a record.
      if (entry.status.kind != FileKind::regular || !isProfileFile(entry.name) || entry.name.ends_with(".tmp"))
        continue;
      const Future<bool> written = resealOne(files, joinPath(*folder, entry.name), std::nullopt);
      if (!co_await written) co_return;
    }
  } catch (...) {
  }
}

}  // namespace

// Drops what is kept in memory and leaves the files on disk. The counters return to 0, so a
// revision taken before this call must not be compared with one taken after it.
void DraxoProfileCache::configure(Config config) {
  CacheState& s = state();
  s.config = std::move(config);
  s.serviceRevisions.clear();
  s.generation = 0;
  s.queue = std::make_unique<toolkit::async::SerialQueue>();
  s.temporaryCounter = 0;
  s.legacyLooked = false;
  s.held.clear();
  s.memoryCanary = json::Json::object();
}

// Works byte by byte and keeps the length: "a/b.c" gives "a_b_c". No slash or dot remains, so an
// id cannot point outside the cache folder. The mapping is not unique, which is why recordOf
// compares the stored id.
std::string DraxoProfileCache::safeServiceId(std::string_view serviceId) {
  std::string safe(serviceId);
  for (char& c : safe) {
    const bool kept =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!kept) c = '_';
  }
  return safe;
}

time::WallTime DraxoProfileCache::wallNow() {
  // A configured clock wins, which lets a caller control the time. Without one, the call relies on
  // the current executor for its clock.
  if (const time::Clock* clock = state().config.clock) return clock->wallNow();
  return toolkit::async::detail::requireCurrentExecutor("DraxoProfileCache").clock().wallNow();
}

Future<void> DraxoProfileCache::store(DraxoCachedProfile profile, IsCurrent isCurrent) {
  return queueStore(warmName(profile.serviceId), profile, std::move(isCurrent));
}

Future<void> DraxoProfileCache::storeOffline(DraxoCachedProfile profile, IsCurrent isCurrent) {
  return queueStore(offlineName(profile.serviceId), profile, std::move(isCurrent));
}

// Not queued, so a load does not wait for pending writes and may miss a store that is still in the
// queue.
Future<std::optional<DraxoCachedProfile>> DraxoProfileCache::load(const std::string& serviceId) {
  return loadTask(warmName(serviceId), serviceId).future();
}

Future<std::optional<DraxoCachedProfile>> DraxoProfileCache::loadOffline(const std::string& serviceId) {
  return loadTask(offlineName(serviceId), serviceId).future();
}

Future<void> DraxoProfileCache::invalidate(const std::string& serviceId, IsCurrent isCurrent, bool keepOffline) {
  // A superseded caller must not raise the revision, as that would cancel stores of the newer
  // attempt.
  if (!holds(isCurrent)) return toolkit::async::makeReadyFuture();
  CacheState& s = state();
  // Raised at once and not when the deletion runs. A store whose isCurrent compares revisions,
  // like the one of DraxoOfflineStart, then gives up even if it is ahead of the deletion in the
  // queue.
  ++s.serviceRevisions[serviceId];
  std::vector<std::string> names{warmName(serviceId)};
  if (!keepOffline) names.push_back(offlineName(serviceId));
  return s.queue->add(
      [names = std::move(names), isCurrent = std::move(isCurrent)] { return deleteTask(names, isCurrent).future(); });
}

Future<void> DraxoProfileCache::invalidateAll(IsCurrent isCurrent) {
  if (!holds(isCurrent)) return toolkit::async::makeReadyFuture();
  CacheState& s = state();
  // Also reaches services that have no entry in serviceRevisions, because each revision includes
  // the generation.
  ++s.generation;
  return s.queue->add([isCurrent = std::move(isCurrent)] { return deleteAllTask(isCurrent).future(); });
}

DraxoProfileCache::Revision DraxoProfileCache::revisionFor(const std::string& serviceId) {
  const CacheState& s = state();
  const auto it = s.serviceRevisions.find(serviceId);
  // A service without an entry counts as 0, the value its counter starts from in invalidate, so
  // the first invalidation changes 0 to 1 and is noticed.
  return Revision{s.generation, it == s.serviceRevisions.end() ? 0 : it->second};
}

Future<void> DraxoProfileCache::setCanary(std::string serviceId, bool on, bool keepWarmCache) {
  return setCanaryTask(std::move(serviceId), on, keepWarmCache).future();
}

Future<bool> DraxoProfileCache::isCanary(const std::string& serviceId) { return isCanaryTask(serviceId).future(); }

Future<bool> DraxoProfileCache::shouldProbe(const std::string& serviceId) {
  return shouldProbeTask(serviceId).future();
}

// Queued behind pending stores and deletions, so the pass does not seal a file while one of them
// replaces or removes it.
Future<void> DraxoProfileCache::resealPlainFiles() {
  return state().queue->add([] { return resealTask().future(); });
}

}  // namespace korvel::app
