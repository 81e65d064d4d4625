#include "app/services/session/session_store.h"

#include <exception>
#include <utility>

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

using json::Json;
using toolkit::async::describe;
using toolkit::async::Future;
using toolkit::async::StateError;
using toolkit::async::Task;
using toolkit::async::typeNameOf;

namespace {

const std::string kAccess(SessionStore::kAccessToken);
const std::string kRefresh(SessionStore::kRefreshToken);
const std::string kSaved(SessionStore::kSavedAccountSessions);

// The store's debug lines carry their own warning sign and tag.
void logLine(const std::string& text) { log::debug("SESSION", "\u26A0\uFE0F " + text); }

// For the steps that run whatever happens meanwhile.
const IsCurrent kAlways;

bool isCurrentNow(const IsCurrent& isCurrent) { return !isCurrent || isCurrent(); }

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::string compact(const Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  if (!text) throw StateError("session_store: " + text.error().message);
  return *text;
}

// The text's JSON object, or nothing when it does not parse as one.
std::optional<Json> parseObject(const std::string& text) {
  json::Result<Json> parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

// The saved accounts where a record is added: absent or unparseable texts are empty.
Json savedAccountsOrEmpty(const std::optional<std::string>& text) {
  if (!text) return Json::object();
  return parseObject(*text).value_or(Json::object());
}

// The record under the client id when it is an object.
const Json* recordOf(const Json& accounts, const std::string& clientId) {
  const auto it = accounts.find(clientId);
  if (it == accounts.end() || !it->is_object()) return nullptr;
  return &*it;
}

// A record member as a token: its text, or nothing for null, absence or another kind.
std::optional<std::string> tokenOf(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool sameText(const std::optional<std::string>& text, const std::string& expected) {
  return text && *text == expected;
}

// Whether the saved accounts hold an object under the client id with exactly these tokens.
bool savedRecordHolds(const std::optional<std::string>& accounts, const std::string& clientId,
                      const std::string& access, const std::optional<std::string>& refresh) {
  if (!accounts) return false;
  const std::optional<Json> parsed = parseObject(*accounts);
  const Json* record = parsed ? recordOf(*parsed, clientId) : nullptr;
  return record && sameText(tokenOf(*record, "access"), access) && tokenOf(*record, "refresh") == refresh;
}

std::optional<std::string> tokenIn(const SessionStore::Tokens& tokens, const std::string& name) {
  const auto it = tokens.find(name);
  return it == tokens.end() ? std::nullopt : nonEmpty(it->second);
}

// The compact form of the record under the client id ("null" when there is none), for
// comparing the saved accounts before and after a commit.
std::string recordEncoding(const std::optional<std::string>& accounts, const std::string& clientId) {
  const Json parsed = savedAccountsOrEmpty(accounts);
  const Json* record = recordOf(parsed, clientId);
  return record ? compact(*record) : std::string("null");
}

}  // namespace

// One commit's progress: what it found before it began and what it has touched.
struct SessionStore::CommitRun {
  SessionCommit commit;
  bool snapshotUseFileStore = false;
  std::uint64_t snapshotGeneration = 0;
  FileMap snapshotFile;
  std::optional<std::string> previousAccess;
  std::optional<std::string> previousRefresh;
  std::optional<std::string> previousSaved;
  bool touchedAccess = false;
  bool touchedRefresh = false;
  bool touchedSaved = false;
};

// Without a secure store the protected file is the only place a session can live.
SessionStore::SessionStore(Options options) : _options(std::move(options)), _useFileStore(_options.storage == nullptr) {}

// ---- public operations ----

Future<std::optional<std::string>> SessionStore::read(std::string name) { return readTask(std::move(name)); }

Future<bool> SessionStore::commitSession(SessionCommit commit) {
  auto run = std::make_shared<CommitRun>();
  run->commit = std::move(commit);
  return _mutations.add([this, run] { return commitTask(run); });
}

Future<void> SessionStore::rememberSession(std::string clientId, Json record, IsCurrent isCurrent) {
  return _mutations.add([this, clientId = std::move(clientId), record = std::move(record),
                         isCurrent = std::move(isCurrent)] { return rememberTask(clientId, record, isCurrent); });
}

Future<void> SessionStore::forgetSession(std::string clientId, std::string accessToken, IsCurrent isCurrent) {
  return _mutations.add([this, clientId = std::move(clientId), accessToken = std::move(accessToken),
                         isCurrent = std::move(isCurrent)] { return forgetTask(clientId, accessToken, isCurrent); });
}

Future<void> SessionStore::deleteMatching(Tokens tokens, std::optional<std::string> accountId) {
  return _mutations.add([this, tokens = std::move(tokens), accountId = std::move(accountId)] {
    return deleteMatchingOwned(tokens, accountId);
  });
}

// ---- reading ----

Task<std::optional<std::string>> SessionStore::readTask(std::string name) {
  if (!_useFileStore) {
    std::optional<std::string> value;
    std::exception_ptr failure;
    try {
      value = co_await _options.storage->read(name);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logLine("keychain read failed for " + name + ": " + describe(failure));
    } else if (value && !value->empty()) {
      co_return value;
    }
  }
  const FileMap map = co_await readFile();
  const auto it = map.find(name);
  if (it == map.end() || it->second.empty()) co_return std::nullopt;
  co_return it->second;
}

std::optional<std::string> SessionStore::file() const {
  try {
    if (!_options.folder) throw StateError("no folder lookup");
    return _options.folder() + "/" + std::string(kFileName);
  } catch (...) {
    logLine("no application support directory: " + describe(std::current_exception()));
    return std::nullopt;
  }
}

Task<SessionStore::FileMap> SessionStore::readFile() {
  if (_fileCache) co_return *_fileCache;
  const std::uint64_t generation = _fileGeneration;
  FileMap map;
  if (const std::optional<std::string> path = file()) {
    std::exception_ptr failure;
    try {
      const FileStatus status = co_await _options.files->status(*path);
      if (status.exists()) {
        const std::string text = co_await _options.files->readAll(*path);
        json::Result<Json> parsed = json::parse(text);
        if (!parsed) throw StateError(parsed.error().message);
        if (!parsed->is_object()) throw StateError("the file store is not a JSON object");
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
          if (it.value().is_string()) map[it.key()] = it.value().get<std::string>();
        }
      }
    } catch (...) {
      failure = std::current_exception();
      map.clear();
    }
    if (failure) logLine("unreadable file store: " + describe(failure));
  }
  // A file write that ran meanwhile set what the file holds now; this read is older.
  if (_fileGeneration == generation && !_fileCache) _fileCache = map;
  co_return map;
}

// ---- the fallback file ----

Task<> SessionStore::writeProtected(std::string path, std::string text) {
  // The temporary is the user's alone from its first byte, and so is the file it becomes.
  co_await _options.files->createDirectories(parentPath(path));
  co_await _options.files->replace(path, std::move(text), path + ".tmp", kOwnerOnly);
}

Task<bool> SessionStore::updateFile(std::function<void(FileMap&)> change, IsCurrent isCurrent) {
  FileMap map = co_await readFile();
  change(map);
  const std::optional<std::string> path = file();
  if (!path) co_return false;
  _fileCache.reset();
  std::exception_ptr failure;
  bool confirmed = false;
  try {
    if (map.empty()) {
      const FileStatus before = co_await _options.files->status(*path);
      if (before.exists()) {
        ++_fileGeneration;
        co_await _options.files->remove(*path);
      }
      const FileStatus after = co_await _options.files->status(*path);
      if (!after.exists()) {
        _fileCache = FileMap{};
        confirmed = true;
      }
    } else {
      Json object = Json::object();
      for (const auto& [name, value] : map) object[name] = value;
      const std::string text = compact(object);
      ++_fileGeneration;
      co_await writeProtected(*path, text);
      const std::string back = co_await _options.files->readAll(*path);
      if (back == text) {
        _fileCache = map;
        confirmed = true;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logLine("file store write failed: " + typeNameOf(failure));
    co_return false;
  }
  co_return confirmed && isCurrentNow(isCurrent);
}

// ---- entries ----

Task<bool> SessionStore::writeEntry(std::string name, std::string value, IsCurrent isCurrent) {
  if (!_useFileStore) {
    std::optional<std::string> back;
    std::exception_ptr failure;
    try {
      co_await _options.storage->write(name, value);
      back = co_await _options.storage->read(name);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure && back == value) {
      if (!isCurrentNow(isCurrent)) co_return false;
      // A value kept in secure storage must not be shadowed by an older one in the file.
      const FileMap map = co_await readFile();
      if (map.count(name) == 0) co_return isCurrentNow(isCurrent);
      std::function<void(FileMap&)> removeName = [name](FileMap& m) { m.erase(name); };
      co_return co_await updateFile(std::move(removeName), isCurrent);
    }
    if (failure) {
      logLine("keychain write failed for " + name + ": " + describe(failure));
    } else {
      logLine("keychain did not keep " + name + "; using the file store");
    }
    _useFileStore = true;
  }
  if (!isCurrentNow(isCurrent)) co_return false;
  std::function<void(FileMap&)> setName = [name, value](FileMap& m) { m[name] = value; };
  co_return co_await updateFile(std::move(setName), isCurrent);
}

Task<bool> SessionStore::deleteEntry(std::string name, IsCurrent isCurrent) {
  const FileMap before = co_await readFile();
  const bool fileHeld = before.count(name) != 0;
  bool secureConfirmed = false;
  std::exception_ptr failure;
  try {
    co_await _options.storage->deleteKey(name);
    const std::optional<std::string> back = co_await _options.storage->read(name);
    secureConfirmed = !nonEmpty(back);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logLine("keychain delete failed for " + name + ": " + typeNameOf(failure));
  bool fileUpdated = true;
  if (fileHeld || _useFileStore) {
    std::function<void(FileMap&)> removeName = [name](FileMap& m) { m.erase(name); };
    fileUpdated = co_await updateFile(std::move(removeName), isCurrent);
  }
  if (!isCurrentNow(isCurrent)) co_return false;
  if (secureConfirmed && (fileUpdated || !fileHeld)) co_return true;
  co_return _useFileStore && fileUpdated;
}

// ---- commit ----

Task<bool> SessionStore::settle(std::shared_ptr<CommitRun> run, bool persisted) {
  if (persisted && isCurrentNow(run->commit.isCurrent)) co_return true;
  co_await rollback(run);
  co_return false;
}

Task<bool> SessionStore::commitTask(std::shared_ptr<CommitRun> run) {
  const SessionCommit& c = run->commit;
  if (!isCurrentNow(c.isCurrent)) co_return false;

  run->snapshotUseFileStore = _useFileStore;
  run->snapshotGeneration = _fileGeneration;
  run->snapshotFile = co_await readFile();
  run->previousAccess = co_await readTask(kAccess);
  if (!isCurrentNow(c.isCurrent)) co_return false;
  run->previousRefresh = co_await readTask(kRefresh);
  if (!isCurrentNow(c.isCurrent)) co_return false;
  run->previousSaved = co_await readTask(kSaved);
  if (!isCurrentNow(c.isCurrent)) co_return false;

  run->commit.refreshToken = nonEmpty(run->commit.refreshToken);
  const std::optional<std::string> refresh = run->commit.refreshToken;

  run->touchedAccess = true;
  bool persisted = co_await writeEntry(kAccess, c.accessToken, c.isCurrent);
  if (!(co_await settle(run, persisted))) co_return false;

  run->touchedRefresh = true;
  if (refresh) {
    persisted = co_await writeEntry(kRefresh, *refresh, c.isCurrent);
  } else {
    persisted = co_await deleteEntry(kRefresh, c.isCurrent);
  }
  if (!(co_await settle(run, persisted))) co_return false;

  if (c.clientId) {
    const std::optional<std::string> savedText = co_await readTask(kSaved);
    if (!(co_await settle(run, true))) co_return false;
    Json accounts = savedAccountsOrEmpty(savedText);
    accounts[*c.clientId] = c.record;
    run->touchedSaved = true;
    persisted = co_await writeEntry(kSaved, compact(accounts), c.isCurrent);
    if (!(co_await settle(run, persisted))) co_return false;
  }

  // What the next start would see.
  SessionStore fresh(_options);
  const std::optional<std::string> accessBack = co_await fresh.readTask(kAccess);
  if (!isCurrentNow(c.isCurrent)) co_return co_await settle(run, true);
  const std::optional<std::string> refreshBack = co_await fresh.readTask(kRefresh);
  if (!isCurrentNow(c.isCurrent)) co_return co_await settle(run, true);
  bool confirmed = sameText(accessBack, c.accessToken) && refreshBack == refresh;
  if (c.clientId) {
    const std::optional<std::string> savedText = co_await fresh.readTask(kSaved);
    if (!isCurrentNow(c.isCurrent)) co_return co_await settle(run, true);
    confirmed = confirmed && savedRecordHolds(savedText, *c.clientId, c.accessToken, refresh);
  }
  if (!(co_await settle(run, confirmed))) co_return false;

  if (isCurrentNow(c.isCurrent)) {
    if (c.onCommitted) c.onCommitted();
    co_return true;
  }
  co_await settle(run, true);
  co_return false;
}

Task<bool> SessionStore::restoreSecure(std::string name, std::optional<std::string> expected,
                                       std::optional<std::string> previous) {
  // Nothing of this commit is there: leave the item to whoever wrote it.
  if (!expected) co_return true;
  std::optional<std::string> current;
  std::exception_ptr failure;
  try {
    current = co_await _options.storage->read(name);
  } catch (...) {
    failure = std::current_exception();
  }
  // An item that cannot be read is not what a later start sees; the final read-back judges.
  if (failure || nonEmpty(current) != expected) co_return true;
  bool restored = false;
  try {
    if (previous) {
      co_await _options.storage->write(name, *previous);
    } else {
      co_await _options.storage->deleteKey(name);
    }
    const std::optional<std::string> back = co_await _options.storage->read(name);
    restored = nonEmpty(back) == previous;
  } catch (...) {
    restored = false;
  }
  co_return restored;
}

Task<bool> SessionStore::fileEquals(FileMap snapshot) {
  const std::optional<std::string> path = file();
  if (!path) co_return false;
  bool equal = false;
  try {
    const FileStatus status = co_await _options.files->status(*path);
    if (!status.exists()) {
      equal = snapshot.empty();
    } else {
      const std::string text = co_await _options.files->readAll(*path);
      const std::optional<Json> object = parseObject(text);
      if (object && object->size() == snapshot.size()) {
        equal = true;
        for (const auto& [name, value] : snapshot) {
          const auto it = object->find(name);
          if (it == object->end() || !it->is_string() || it->get<std::string>() != value) equal = false;
        }
      }
    }
  } catch (...) {
    equal = false;
  }
  co_return equal;
}

Task<bool> SessionStore::confirmRollback(std::shared_ptr<CommitRun> run) {
  const SessionCommit& c = run->commit;
  SessionStore fresh(_options);
  const std::optional<std::string> accessBack = co_await fresh.readTask(kAccess);
  const std::optional<std::string> refreshBack = co_await fresh.readTask(kRefresh);
  bool confirmed = accessBack == run->previousAccess && refreshBack == run->previousRefresh;
  if (run->touchedSaved && c.clientId) {
    const std::optional<std::string> savedText = co_await fresh.readTask(kSaved);
    confirmed = confirmed && recordEncoding(savedText, *c.clientId) == recordEncoding(run->previousSaved, *c.clientId);
  }
  co_return confirmed;
}

Task<> SessionStore::rollback(std::shared_ptr<CommitRun> run) {
  const SessionCommit& c = run->commit;
  bool confirmed = true;
  if (run->touchedAccess) {
    confirmed = (co_await restoreSecure(kAccess, c.accessToken, run->previousAccess)) && confirmed;
  }
  if (run->touchedRefresh) {
    confirmed = (co_await restoreSecure(kRefresh, c.refreshToken, run->previousRefresh)) && confirmed;
  }
  if (run->touchedSaved && c.clientId) {
    bool restored = true;
    try {
      const std::optional<std::string> stored = co_await _options.storage->read(kSaved);
      Json accounts = savedAccountsOrEmpty(nonEmpty(stored));
      const Json* record = recordOf(accounts, *c.clientId);
      if (record && sameText(tokenOf(*record, "access"), c.accessToken)) {
        const Json previous = savedAccountsOrEmpty(run->previousSaved);
        if (const auto it = previous.find(*c.clientId); it != previous.end()) {
          accounts[*c.clientId] = *it;
        } else {
          accounts.erase(*c.clientId);
        }
        const std::string text = compact(accounts);
        co_await _options.storage->write(kSaved, text);
        const std::optional<std::string> back = co_await _options.storage->read(kSaved);
        restored = sameText(back, text);
      }
    } catch (...) {
      restored = false;
    }
    confirmed = restored && confirmed;
  }
  if (_fileGeneration != run->snapshotGeneration) {
    if (co_await fileEquals(run->snapshotFile)) {
      _fileCache = run->snapshotFile;
    } else {
      std::function<void(FileMap&)> restore = [snapshot = run->snapshotFile](FileMap& m) { m = snapshot; };
      confirmed = (co_await updateFile(std::move(restore), kAlways)) && confirmed;
    }
  }
  _useFileStore = run->snapshotUseFileStore;
  confirmed = (co_await confirmRollback(run)) && confirmed;
  if (!confirmed) throw StateError(std::string(kRollbackUnconfirmed));
}

// ---- saved accounts and clean-up ----

Task<> SessionStore::rememberTask(std::string clientId, Json record, IsCurrent isCurrent) {
  if (!isCurrentNow(isCurrent)) co_return;
  const std::optional<std::string> text = co_await readTask(kSaved);
  if (!isCurrentNow(isCurrent)) co_return;
  Json accounts = savedAccountsOrEmpty(text);
  accounts[clientId] = std::move(record);
  co_await writeEntry(kSaved, compact(accounts), isCurrent);
}

Task<> SessionStore::forgetTask(std::string clientId, std::string accessToken, IsCurrent isCurrent) {
  if (!isCurrentNow(isCurrent)) co_return;
  const std::optional<std::string> text = co_await readTask(kSaved);
  if (!isCurrentNow(isCurrent)) co_return;
  std::optional<Json> accounts = text ? parseObject(*text) : Json::object();
  if (!accounts) co_return;
  const Json* record = recordOf(*accounts, clientId);
  if (!record || !sameText(tokenOf(*record, "access"), accessToken)) co_return;
  accounts->erase(clientId);
  co_await writeEntry(kSaved, compact(*accounts), isCurrent);
}

Task<> SessionStore::deleteMatchingOwned(Tokens tokens, std::optional<std::string> accountId) {
  if (tokens.empty()) co_return;
  const std::optional<std::string> access = tokenIn(tokens, kAccess);
  const std::optional<std::string> refresh = tokenIn(tokens, kRefresh);
  // A newer session is never removed.
  const std::optional<std::string> storedAccess = co_await readTask(kAccess);
  if (storedAccess != access) co_return;
  const std::optional<std::string> storedRefresh = co_await readTask(kRefresh);
  if (storedRefresh != refresh) co_return;
  if (access && !(co_await deleteEntry(kAccess, kAlways))) throw StateError(std::string(kCleanupUnconfirmed));
  if (refresh && !(co_await deleteEntry(kRefresh, kAlways))) throw StateError(std::string(kCleanupUnconfirmed));
  if (!accountId || accountId->empty()) co_return;
  const std::optional<std::string> text = co_await readTask(kSaved);
  std::optional<Json> accounts = text ? parseObject(*text) : Json::object();
  if (!accounts) co_return;
  const Json* record = recordOf(*accounts, *accountId);
  if (!record || tokenOf(*record, "access") != access || tokenOf(*record, "refresh") != refresh) co_return;
  accounts->erase(*accountId);
  if (!(co_await writeEntry(kSaved, compact(*accounts), kAlways))) throw StateError(std::string(kCleanupUnconfirmed));
}

}  // namespace korvel::app
