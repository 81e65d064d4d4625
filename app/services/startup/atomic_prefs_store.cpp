#include "app/services/startup/atomic_prefs_store.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "app/services/startup/prefs_errors.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using json::Json;
using toolkit::async::Completer;
using toolkit::async::describe;
using toolkit::async::Future;
using toolkit::async::Task;
using namespace std::chrono_literals;

namespace {

constexpr time::Duration kBackupInterval = 60s;
constexpr time::Duration kTempMaxAge = 600s;
constexpr int kWriteAttempts = 3;
constexpr time::Duration kAttemptDelayStep = 150ms;
constexpr time::Duration kFirstRetryDelay = 2s;
constexpr time::Duration kLongestRetryDelay = 60s;
constexpr time::Duration kFlushBound = 2s;

std::string mainName() { return std::string(AtomicPrefsStore::kMainName); }

// Lines of the app's debug log; they carry their own wording and no tag.
void logLine(const std::string& text) { log::debug("", text); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

struct Installed {
  std::shared_ptr<AtomicPrefsStore> store;
};
Installed& installedSlot() {
  static Installed* slot = new Installed();  // created on first use, never freed
  return *slot;
}

// Whether there is a file at path, following a link: a link whose target is missing
// counts as no file.
Task<bool> fileExists(std::shared_ptr<FileSystem> files, std::string path) {
  const FileStatus status = co_await files->status(path);
  if (status.kind != FileKind::symlink) co_return status.exists();
  bool resolved = true;
  try {
    co_await files->canonical(path);
  } catch (...) {
    resolved = false;
  }
  co_return resolved;
}

}  // namespace

std::optional<Json> decodePrefs(const std::string& text) {
  if (text.empty()) return std::nullopt;
  json::Result<Json> parsed = json::parse(text);
  if (!parsed) throw PrefsFormatException(parsed.error().message);
  if (!parsed->is_object()) throw PrefsNotObjectException();
  Json out = Json::object();
  for (auto it = parsed->begin(); it != parsed->end(); ++it) {
    if (!it.value().is_null()) out[it.key()] = it.value();
  }
  return out;
}

AtomicPrefsStore::AtomicPrefsStore(Options options)
    : _options(std::move(options)),
      _executor(toolkit::async::detail::requireCurrentExecutor("AtomicPrefsStore")),
      _writeChain(toolkit::async::makeReadyFuture()) {}

bool AtomicPrefsStore::install(Options options) {
  auto store = std::make_shared<AtomicPrefsStore>(std::move(options));
  installedSlot().store = store;
  Preferences::setStorage(store);
  return true;
}

std::shared_ptr<AtomicPrefsStore> AtomicPrefsStore::installed() { return installedSlot().store; }

Future<void> AtomicPrefsStore::flushInstalled() {
  auto store = std::dynamic_pointer_cast<AtomicPrefsStore>(Preferences::storage());
  if (!store) return toolkit::async::makeReadyFuture();
  Completer<void> done(store->_executor);
  toolkit::async::timeout(store->flush(), kFlushBound, store->_executor).onComplete([done](const Future<bool>&) {
    done.complete();
  });
  return done.future();
}

std::string AtomicPrefsStore::stamp() const {
  const std::string iso = time::formatIso8601(_executor.clock().wallNow());
  std::string digits;
  for (char c : iso) {
    if (c >= '0' && c <= '9' && digits.size() < 14) digits.push_back(c);
  }
  return digits;
}

// --- reading -------------------------------------------------------------------------

Future<Json> AtomicPrefsStore::getAll() {
  // A copy of the map as it is when the load is over, with the changes of writers that
  // waited for the same load before this reader.
  Self self = shared_from_this();
  return read().then([self](const Json&) { return withKeyPrefix(*self->_cache); });
}

Future<Json> AtomicPrefsStore::read() {
  if (_cache) return toolkit::async::makeReadyFuture(*_cache);
  if (_loading.valid()) return _loading;
  Task<Json> load = runLoad(shared_from_this());
  // A load that finished at once has already cleared _loading; holding its future would
  // hand a failed load to later readers.
  if (!load.isReady()) _loading = load.future();
  return load.future();
}

Task<Json> AtomicPrefsStore::runLoad(Self self) {
  Json map;
  std::exception_ptr error;
  try {
    map = co_await load(self);
  } catch (...) {
    error = std::current_exception();
  }
  self->_loading = {};
  if (error) std::rethrow_exception(error);
  if (!self->_cache) self->_cache = std::move(map);
  co_return *self->_cache;
}

Task<Json> AtomicPrefsStore::load(Self self) {
  self->_lastRecoveryNote.reset();
  const std::string folder = self->_options.folder();
  co_await sweepTemp(self, folder);
  const std::string mainFile = co_await resolveMain(self, folder);
  if (!(co_await fileExists(self->_options.files, mainFile))) {
    std::optional<Backup> backup = co_await goodBackup(self, folder);
    if (backup) co_return co_await restore(self, mainFile, std::move(*backup), "missing_file");
    co_return Json::object();
  }

  const std::string bytes = co_await self->_options.files->readAll(mainFile);
  std::exception_ptr formatError;
  bool notObject = false;
  try {
    if (!text::isValidUtf8(bytes)) throw PrefsFormatException("invalid UTF-8");
    std::optional<Json> map = decodePrefs(bytes);
    if (map) co_return std::move(*map);
    throw PrefsFormatException("empty file");
  } catch (const PrefsNotObjectException&) {
    formatError = std::current_exception();
    notObject = true;
  } catch (const PrefsFormatException&) {
    formatError = std::current_exception();
  }

  std::optional<Backup> backup = co_await goodBackup(self, folder);
  if (backup) {
    const std::string corrupt = joinPath(folder, mainName() + ".corrupt-" + self->stamp());
    try {
      co_await self->_options.files->rename(mainFile, corrupt);
      // The copy keeps the tokens the preferences held: the user's alone, whatever an older
      // build made the file with.
      co_await self->_options.files->narrowMode(corrupt, kOwnerOnly);
    } catch (...) {
    }
    co_await pruneCorrupt(self->_options.files, folder);
    co_return co_await restore(self, mainFile, std::move(*backup), toolkit::async::typeNameOf(formatError));
  }
  if (bytes.empty() || notObject) co_return Json::object();
  std::rethrow_exception(formatError);
}

Task<Json> AtomicPrefsStore::restore(Self self, std::string mainFile, Backup backup, std::string reason) {
  std::exception_ptr error;
  try {
    co_await replace(self, mainFile, backup.text);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logLine("Error restoring preferences from backup: " + describe(error));
  self->_lastRecoveryNote = "prefs_restored_from_backup: " + reason;
  co_return std::move(backup.map);
}

Task<std::string> AtomicPrefsStore::resolveMain(Self self, std::string folder) {
  const std::string plain = joinPath(folder, mainName());
  std::string chosen = plain;
  try {
    const FileStatus status = co_await self->_options.files->status(plain);
    if (status.kind == FileKind::symlink) {
      const std::string target = co_await self->_options.files->canonical(plain);
      const std::string home = co_await self->_options.files->canonical(folder);
      // Only a target in the store's own folder is followed; writing through a link to
      // anywhere else would let the link choose which file the app overwrites. The plain
      // path makes the rename replace the link itself with a regular file.
      if (parentPath(target) == home) chosen = target;
    }
  } catch (...) {
    chosen = plain;
  }
  co_return chosen;
}

Task<std::optional<AtomicPrefsStore::Backup>> AtomicPrefsStore::goodFile(Self self, std::string path) {
  std::optional<Backup> good;
  try {
    const FileStatus status = co_await self->_options.files->status(path);
    if (status.exists()) {
      std::string text = co_await self->_options.files->readAll(path);
      if (text::isValidUtf8(text)) {
        std::optional<Json> map = decodePrefs(text);
        if (map && !map->empty()) good = Backup{std::move(*map), std::move(text)};
      }
    }
  } catch (...) {
    good.reset();
  }
  co_return good;
}

Task<std::optional<AtomicPrefsStore::Backup>> AtomicPrefsStore::goodBackup(Self self, std::string folder) {
  std::optional<Backup> bak = co_await goodFile(self, joinPath(folder, mainName() + ".bak"));
  if (bak) co_return bak;
  co_return co_await goodFile(self, joinPath(folder, mainName() + ".bak.prev"));
}

Task<> AtomicPrefsStore::sweepTemp(Self self, std::string folder) {
  try {
    const std::vector<DirectoryEntry> entries = co_await self->_options.files->list(folder);
    const time::WallTime cutoff = self->_executor.clock().wallNow() - kTempMaxAge;
    for (const DirectoryEntry& entry : entries) {
      if (startsWith(entry.name, mainName() + ".") && endsWith(entry.name, ".tmp") && entry.status.modified < cutoff) {
        co_await self->_options.files->remove(joinPath(folder, entry.name));
      }
    }
  } catch (...) {
  }
}

Task<> AtomicPrefsStore::pruneCorrupt(std::shared_ptr<FileSystem> files, std::string folder) {
  try {
    const std::vector<DirectoryEntry> entries = co_await files->list(folder);
    std::vector<std::string> corrupt;
    for (const DirectoryEntry& entry : entries) {
      if (startsWith(entry.name, mainName() + ".corrupt-")) corrupt.push_back(entry.name);
    }
    std::sort(corrupt.begin(), corrupt.end(), std::greater<>());
    for (std::size_t i = kCorruptCopiesKept; i < corrupt.size(); ++i) {
      co_await files->remove(joinPath(folder, corrupt[i]));
    }
  } catch (...) {
  }
}

// --- writing -------------------------------------------------------------------------

Future<bool> AtomicPrefsStore::setValue(std::string key, Json value) {
  return change(shared_from_this(), [key = std::move(key), value = std::move(value)](Json& map) { map[key] = value; });
}

Future<bool> AtomicPrefsStore::remove(std::string key) {
  return change(shared_from_this(), [key = std::move(key)](Json& map) { map.erase(key); });
}

Future<bool> AtomicPrefsStore::clear() {
  return change(shared_from_this(), [](Json& map) { removeKeyPrefixed(map); });
}

Task<bool> AtomicPrefsStore::change(Self self, std::function<void(Json&)> edit) {
  co_await self->read();
  edit(*self->_cache);
  co_return co_await self->save();
}

Future<bool> AtomicPrefsStore::save() {
  if (_queuedWrite.valid()) return _queuedWrite;
  Completer<bool> result(_executor);
  Completer<void> finished(_executor);
  const Future<void> previous = _writeChain;
  _queuedWrite = result.future();
  _writeChain = finished.future();
  Self self = shared_from_this();
  previous.onComplete([self, result, finished](const Future<void>&) {
    self->_queuedWrite = {};
    writeNow(self).future().onComplete([result, finished](const Future<bool>& done) {
      result.tryCompleteFrom(done);
      finished.complete();
    });
  });
  return result.future();
}

Task<bool> AtomicPrefsStore::writeNow(Self self) {
  std::string folder;
  std::exception_ptr error;
  try {
    folder = self->_options.folder();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    logLine("Unable to determine where to write preferences: " + describe(error));
    co_return false;
  }

  // The map as it is now: changes made while this write runs go to the next one.
  const Json map = self->_cache.value_or(Json::object());
  const json::Result<std::string> text = json::writeCompact(map, json::Utf8Policy::ReplaceInvalid);
  std::string lastError = text ? std::string() : text.error().message;
  bool written = false;
  for (int attempt = 1; text && attempt <= kWriteAttempts && !written; ++attempt) {
    error = nullptr;
    try {
      const std::string mainFile = co_await resolveMain(self, folder);
      co_await replace(self, mainFile, *text);
      written = true;
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      lastError = describe(error);
      if (attempt < kWriteAttempts) co_await toolkit::async::delay(attempt * kAttemptDelayStep, self->_executor);
    }
  }

  if (written) {
    self->_needsRetry = false;
    self->_retryCount = 0;
    self->cancelRetry();
    co_await backup(self, folder, map, *text);
    co_return true;
  }
  logLine("Error saving preferences to disk: " + lastError);
  self->_needsRetry = true;
  self->scheduleRetry();
  co_return false;
}

Task<> AtomicPrefsStore::replace(Self self, std::string target, std::string text) {
  const std::shared_ptr<FileSystem>& files = self->_options.files;
  co_await files->createDirectories(parentPath(target));
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(self->_executor.clock().wallNow().time_since_epoch())
          .count();
  const std::string temp = target + "." + std::to_string(self->_options.processId) + "-" + std::to_string(micros) +
                           "-" + std::to_string(self->_tempSeq++) + ".tmp";
  // Pending invitation tokens live here: the user's alone, from the temporary's first byte.
  co_await files->replace(target, text, temp, kOwnerOnly);
}

Task<> AtomicPrefsStore::backup(Self self, std::string folder, Json map, std::string text) {
  if (self->_lastBackupAt && self->_executor.now() - *self->_lastBackupAt < kBackupInterval) co_return;
  if (map.empty()) co_return;
  const std::string bak = joinPath(folder, mainName() + ".bak");
  std::exception_ptr error;
  try {
    // The first backup of a run keeps the previous run's state as ".bak.prev".
    if (!self->_lastBackupAt && (co_await goodFile(self, bak))) {
      const std::string previous = joinPath(folder, mainName() + ".bak.prev");
      co_await self->_options.files->rename(bak, previous);
      co_await self->_options.files->narrowMode(previous, kOwnerOnly);
    }
    co_await replace(self, bak, text);
    self->_lastBackupAt = self->_executor.now();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logLine("Error saving preferences backup: " + describe(error));
}

void AtomicPrefsStore::scheduleRetry() {
  if (_retryTimer) return;
  time::Duration delay = kFirstRetryDelay * (1 << std::min(_retryCount, 5));
  if (delay > kLongestRetryDelay) delay = kLongestRetryDelay;
  ++_retryCount;
  std::weak_ptr<AtomicPrefsStore> weak = shared_from_this();
  _retryTimer = _executor.postAfter(delay, [weak] {
    Self self = weak.lock();
    if (!self) return;
    self->_retryTimer.reset();
    if (self->_needsRetry) self->save().ignore();
  });
}

void AtomicPrefsStore::cancelRetry() {
  if (!_retryTimer) return;
  _executor.cancel(*_retryTimer);
  _retryTimer.reset();
}

Future<bool> AtomicPrefsStore::flush() {
  if (_needsRetry) {
    cancelRetry();
    return save();
  }
  if (_queuedWrite.valid()) return _queuedWrite;
  Self self = shared_from_this();
  return _writeChain.then([self] { return !self->_needsRetry; });
}

}  // namespace korvel::app
