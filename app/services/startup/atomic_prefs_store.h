#pragma once

// AtomicPrefsStore: the crash-safe storage under the preferences facility.
//
// All keys live in one compact JSON file in the application-support folder and in memory.
// Each change rewrites the whole set through a temporary sibling that is flushed and then
// renamed over the main file. Two generations of backups (".bak", ".bak.prev") let a load
// recover from a damaged or missing main file; damaged files are kept aside as ".corrupt-"
// and a stamp (five at most); failed writes are tried three times and then again after 2,
// 4, 8, 16, 32 and every 60 s; temporaries left by an interrupted write are swept once they
// are ten minutes old.
//
//   AtomicPrefsStore::install({files, folderLookup});        // once, early in the entry
//   co_await AtomicPrefsStore::flushInstalled();             // before the process ends
//
// When the main file is a symbolic link, writes follow it only to a target directly in the
// store's own folder; a link pointing anywhere else is replaced by a regular file, so the
// store never writes outside its folder.
//
// Runs on the app's event loop (the executor current at construction); no locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/preferences/preferences_storage.h"
#include "app/utils/file_system.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class AtomicPrefsStore final : public PreferencesStorage, public std::enable_shared_from_this<AtomicPrefsStore> {
 public:
  static constexpr std::string_view kMainName = "preferences.json";
  static constexpr std::size_t kCorruptCopiesKept = 5;

  struct Options {
    std::shared_ptr<FileSystem> files;
    // The application-support folder; throws when it cannot be determined.
    std::function<std::string()> folder;
    // Part of every temporary name; the process id in production.
    std::uint64_t processId = 0;
  };

  // On Executor::current(), whose clock gives the times.
  explicit AtomicPrefsStore(Options options);

  // Creates the process's store and makes it the facility's storage. Answers true.
  static bool install(Options options);
  // The installed store, or null.
  static std::shared_ptr<AtomicPrefsStore> installed();
  // Runs the installed store's flush bounded by 2 s; a time-out or a failure is swallowed.
  // Completes at once when the facility's storage is not an AtomicPrefsStore.
  static toolkit::async::Future<void> flushInstalled();
  // Keeps the five newest corrupt copies in the folder; the first error stops it quietly.
  static toolkit::async::Task<> pruneCorrupt(std::shared_ptr<FileSystem> files, std::string folder);

  // PreferencesStorage.
  toolkit::async::Future<json::Json> getAll() override;
  toolkit::async::Future<bool> setValue(std::string key, json::Json value) override;
  toolkit::async::Future<bool> remove(std::string key) override;
  toolkit::async::Future<bool> clear() override;

  // Makes sure nothing unsaved is left; true when everything reached the main file.
  toolkit::async::Future<bool> flush();

  // Set by a load that restored the preferences from a backup:
  // "prefs_restored_from_backup: " and the reason; cleared at the start of every load.
  const std::optional<std::string>& lastRecoveryNote() const { return _lastRecoveryNote; }

  // The folder lookup and the files, for the start-up repair.
  std::string folder() const { return _options.folder(); }
  const std::shared_ptr<FileSystem>& files() const { return _options.files; }
  // The current UTC time as fourteen digits (yyyymmddhhmmss), the corrupt copies' stamp.
  std::string stamp() const;

 private:
  struct Backup {
    json::Json map;
    std::string text;
  };
  using Self = std::shared_ptr<AtomicPrefsStore>;

  toolkit::async::Future<json::Json> read();
  static toolkit::async::Task<json::Json> runLoad(Self self);
  static toolkit::async::Task<json::Json> load(Self self);
  static toolkit::async::Task<json::Json> restore(Self self, std::string mainFile, Backup backup, std::string reason);
  static toolkit::async::Task<> sweepTemp(Self self, std::string folder);
  static toolkit::async::Task<std::string> resolveMain(Self self, std::string folder);
  static toolkit::async::Task<std::optional<Backup>> goodFile(Self self, std::string path);
  static toolkit::async::Task<std::optional<Backup>> goodBackup(Self self, std::string folder);

  static toolkit::async::Task<bool> change(Self self, std::function<void(json::Json&)> edit);
  toolkit::async::Future<bool> save();
  static toolkit::async::Task<bool> writeNow(Self self);
  static toolkit::async::Task<> replace(Self self, std::string target, std::string text);
  static toolkit::async::Task<> backup(Self self, std::string folder, json::Json map, std::string text);
  void scheduleRetry();
  void cancelRetry();

  Options _options;
  toolkit::async::Executor& _executor;
  std::optional<json::Json> _cache;
  toolkit::async::Future<json::Json> _loading;
  toolkit::async::Future<void> _writeChain;
  toolkit::async::Future<bool> _queuedWrite;
  std::optional<time::MonoTime> _lastBackupAt;
  std::uint64_t _tempSeq = 0;
  bool _needsRetry = false;
  std::optional<toolkit::async::Executor::TimerId> _retryTimer;
  int _retryCount = 0;
  std::optional<std::string> _lastRecoveryNote;
};

// Decodes a preferences text: an empty text gives no map; otherwise it must be a JSON
// object (PrefsFormatException, PrefsNotObjectException) and the map holds its entries
// with non-null values, in file order.
std::optional<json::Json> decodePrefs(const std::string& text);

}  // namespace korvel::app
