#pragma once

// SessionStore: the signed-in session across restarts: the access token, the refresh token
// and the saved accounts (tokens of other accounts the user can switch back to).
//
//   SessionStore store({.storage = secureStorage, .files = files, .folder = supportFolder});
//   bool committed = co_await store.commitSession({.accessToken = access, .refreshToken = refresh,
//                                                  .clientId = id, .record = record,
//                                                  .isCurrent = [&] { return revision == mine; },
//                                                  .onCommitted = [&] { ... }});
//   std::optional<std::string> token = co_await store.read(SessionStore::kAccessToken);
//   co_await store.deleteMatching({{"access_token", access}, {"refresh_token", refresh}}, id);
//
// Every entry goes to secure storage, each under its own name, and every write is read
// back. Once secure storage fails to keep a value, the store (for the rest of the process)
// uses the fallback file "session.json" in the application-support folder: one compact
// JSON object of entry names to texts, written through the durable replace with a temporary
// that is readable by the current user alone (0600) from its first byte, then renamed over
// the file and read back. A fallback file holding a plain JSON object is always read.
//
// Changes (commitSession, rememberSession, forgetSession, deleteMatching) run one at a time
// in the order of their calls; read is not queued. A commit either lands completely and is
// confirmed by a fresh store reading it back as the next start would, or is rolled back to
// the exact previous values. An empty text counts as absent wherever an entry is read.
// Failures of secure storage and of the file are logged ("[SESSION]") and read as absent;
// the store's own failures are StateErrors whose message begins with "session_store_".
//
// Runs on the app's event loop; no locks. The object must outlive its operations (the
// process's store is never freed).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/utils/file_system.h"
#include "lib/json/json.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// True while an operation may go on; an empty check counts as always current.
using IsCurrent = std::function<bool()>;

struct SessionCommit {
  std::string accessToken;
  // Nothing (or an empty text): the session has no refresh token and the entry is deleted.
  std::optional<std::string> refreshToken;
  // The account's client id; nothing leaves the saved accounts alone.
  std::optional<std::string> clientId;
  // The saved-account record put under the client id: {"email", "access", "refresh"}, with
  // the same tokens as above ("refresh" null when there is none), stored as given.
  json::Json record;
  IsCurrent isCurrent;
  // Called once, when the commit is confirmed and still current.
  std::function<void()> onCommitted;
};

class SessionStore {
 public:
  static constexpr std::string_view kAccessToken = "access_token";
  static constexpr std::string_view kRefreshToken = "refresh_token";
  static constexpr std::string_view kSavedAccountSessions = "saved_account_sessions";
  static constexpr std::string_view kFileName = "session.json";
  static constexpr std::string_view kRollbackUnconfirmed = "session_store_rollback_unconfirmed";
  static constexpr std::string_view kCleanupUnconfirmed = "session_store_cleanup_unconfirmed";

  struct Options {
    std::shared_ptr<plugins::SecureStorage> storage;
    std::shared_ptr<FileSystem> files;
    // The application-support folder; throws when it cannot be determined.
    std::function<std::string()> folder;
  };

  // "access_token" / "refresh_token" to a text or nothing.
  using Tokens = std::map<std::string, std::optional<std::string>>;

  explicit SessionStore(Options options);
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  // True when the session was written and confirmed; false when it was abandoned (not
  // current any more, or not confirmed) and rolled back. Fails with StateError
  // "session_store_rollback_unconfirmed" when the rollback itself cannot be confirmed.
  toolkit::async::Future<bool> commitSession(SessionCommit commit);
  // The entry's text, or nothing; never fails.
  toolkit::async::Future<std::optional<std::string>> read(std::string name);
  // Puts the record under the client id in the saved accounts (a replaced one keeps its
  // place, a new one goes last). The outcome is not reported.
  toolkit::async::Future<void> rememberSession(std::string clientId, json::Json record, IsCurrent isCurrent);
  // Removes the client id's record when it still holds this access token.
  toolkit::async::Future<void> forgetSession(std::string clientId, std::string accessToken, IsCurrent isCurrent);
  // Deletes the stored tokens, and the saved record under accountId, only while they are
  // exactly these tokens. Fails with StateError "session_store_cleanup_unconfirmed" when a
  // deletion cannot be confirmed.
  toolkit::async::Future<void> deleteMatching(Tokens tokens, std::optional<std::string> accountId = std::nullopt);

  // Whether the store has fallen back to the file for the rest of the process.
  bool usesFileStore() const { return _useFileStore; }

 private:
  using FileMap = std::map<std::string, std::string>;
  struct CommitRun;

  toolkit::async::Task<std::optional<std::string>> readTask(std::string name);
  toolkit::async::Task<bool> commitTask(std::shared_ptr<CommitRun> run);
  toolkit::async::Task<bool> settle(std::shared_ptr<CommitRun> run, bool persisted);
  toolkit::async::Task<> rollback(std::shared_ptr<CommitRun> run);
  toolkit::async::Task<bool> restoreSecure(std::string name, std::optional<std::string> expected,
                                           std::optional<std::string> previous);
  toolkit::async::Task<bool> fileEquals(FileMap snapshot);
  toolkit::async::Task<bool> confirmRollback(std::shared_ptr<CommitRun> run);
  toolkit::async::Task<> rememberTask(std::string clientId, json::Json record, IsCurrent isCurrent);
  toolkit::async::Task<> forgetTask(std::string clientId, std::string accessToken, IsCurrent isCurrent);
  toolkit::async::Task<> deleteMatchingOwned(Tokens tokens, std::optional<std::string> accountId);

  toolkit::async::Task<bool> writeEntry(std::string name, std::string value, IsCurrent isCurrent);
  toolkit::async::Task<bool> deleteEntry(std::string name, IsCurrent isCurrent);
  toolkit::async::Task<bool> updateFile(std::function<void(FileMap&)> change, IsCurrent isCurrent);
  toolkit::async::Task<FileMap> readFile();
  toolkit::async::Task<> writeProtected(std::string path, std::string text);
  // The fallback file's path, or nothing (logged) when there is no support folder.
  std::optional<std::string> file() const;

  Options _options;
  bool _useFileStore = false;
  std::optional<FileMap> _fileCache;
  std::uint64_t _fileGeneration = 0;
  toolkit::async::SerialQueue _mutations;
};

}  // namespace korvel::app
