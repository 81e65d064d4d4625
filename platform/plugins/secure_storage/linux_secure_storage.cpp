/*
 * Keeps the items as one JSON object of strings in a single file. Each operation starts by loading
 * and checking the whole file; a change edits the loaded map and stores all of it again through a
 * file replacement. Nothing is cached between calls, so the file is the only state. Failures are
 * thrown inside as exceptions, and answerFrom turns them into failed futures.
 */
#include "platform/plugins/secure_storage/linux_secure_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string_view>

#include "lib/json/reader.h"
#include "platform/plugins/common/answer.h"
#include "lib/files/durable_replace.h"

namespace korvel::plugins {

namespace {

using toolkit::async::Future;

std::string errnoText(int error) { return std::strerror(error); }

[[noreturn]] void fail(const std::string& what, int error) {
  throw SecureStorageException(what + ": " + errnoText(error));
}

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : _fd(fd) {}
  ~Fd() {
    if (_fd >= 0) ::close(_fd);
  }
  // A copy would close the same descriptor twice, and by then the number might belong to another
  // file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return _fd; }

 private:
  int _fd;
};

std::string readAllBytes(int fd, const std::string& path) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is simply tried again.
      if (errno == EINTR) continue;
      fail("cannot read " + path, errno);
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Runs fn and turns its result or failure into a future on the executor.
template <class Fn>
auto answerFrom(toolkit::async::Executor& executor, Fn&& fn) -> Future<decltype(fn())> {
  using T = decltype(fn());
  // fn runs before this function returns, which is why callers may capture their parameters by
  // reference. Only the outcome travels through the executor.
  toolkit::async::Completer<T> done(executor);
  try {
    if constexpr (std::is_void_v<T>) {
      fn();
      done.complete();
    } else {
      done.complete(fn());
    }
  } catch (...) {
    done.completeError(std::current_exception());
  }
  return done.future();
}

}  // namespace

std::filesystem::path defaultSecureStorageFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative or empty value is ignored: "data" falls through to HOME, while "/data" gives a
  // folder under /data. With neither variable absolute the path is empty, and load() refuses an
  // empty folder.
  if (dataHome != nullptr && *dataHome == '/') return std::filesystem::path(dataHome) / "korvelvpn";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return std::filesystem::path(home) / ".local" / "share" / "korvelvpn";
  return {};
}

LinuxSecureStorage::LinuxSecureStorage(toolkit::async::Executor& executor, LinuxSecureStorageSettings settings)
    : _executor(executor), _settings(std::move(settings)) {}

Future<std::optional<std::string>> LinuxSecureStorage::read(std::string key) {
  return answerFrom(_executor, [&]() -> std::optional<std::string> {
    const auto items = load();
    auto it = items.find(key);
    if (it == items.end()) return std::nullopt;
    return it->second;
  });
}

Future<void> LinuxSecureStorage::write(std::string key, std::string value) {
  return answerFrom(_executor, [&] {
    // Loading first keeps the items under other keys. If the file can't be read or parsed, load()
    // throws before store() runs and the file stays as it was.
    auto items = load();
    items[key] = value;
    store(items);
  });
}

Future<void> LinuxSecureStorage::deleteKey(std::string key) {
  return answerFrom(_executor, [&] {
    auto items = load();
    // Nothing was removed, so the file is not rewritten; deleting from a store that has no file
    // yet doesn't create one.
    if (items.erase(key) == 0) return;
    store(items);
  });
}

Future<bool> LinuxSecureStorage::containsKey(std::string key) {
  return answerFrom(_executor, [&] { return load().contains(key); });
}

Future<std::map<std::string, std::string>> LinuxSecureStorage::readAll() {
  return answerFrom(_executor, [&] { return load(); });
}

std::map<std::string, std::string> LinuxSecureStorage::load() const {
  if (_settings.folder.empty()) throw SecureStorageException("no folder for the secure storage file");
  const std::string path = filePath().string();
  // O_NOFOLLOW makes the open fail if the file itself is a symbolic link, and O_CLOEXEC keeps the
  // descriptor out of programs started by exec.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) {
    // A missing file means nothing has been stored yet and counts as empty. Any other failure is
    // reported, since taking it for empty would let the next write replace the existing items.
    if (errno == ENOENT) return {};
    fail("cannot open " + path, errno);
  }
  const std::string text = readAllBytes(fd.get(), path);
  json::Result<json::Json> parsed = json::parse(text);
  if (!parsed) throw SecureStorageException("unreadable secure storage file " + path + ": " + parsed.error().message);
  const json::Json& document = parsed.value();
  if (!document.is_object()) throw SecureStorageException("unreadable secure storage file " + path + ": not an object");
  std::map<std::string, std::string> items;
  for (const auto& [key, value] : document.items()) {
    // One item that isn't a string fails the whole load; skipping it would lose it at the next
    // store.
    if (!value.is_string()) {
      throw SecureStorageException("unreadable secure storage file " + path + ": item " + key + " is not a text");
    }
    items.emplace(key, value.get<std::string>());
  }
  return items;
}

void LinuxSecureStorage::ensureFolder() const {
  const std::string folder = _settings.folder.string();
  std::error_code error;
  // The error is not checked here: if the parent is still missing, mkdir below fails and reports
  // it.
  std::filesystem::create_directories(_settings.folder.parent_path(), error);
  // EEXIST is also what a plain file or a link at this path gives, so the checks below decide
  // whether it is usable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot make " + folder, errno);
  // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) fail("cannot inspect " + folder, errno);
  if (!S_ISDIR(info.st_mode)) throw SecureStorageException(folder + " is not a folder");
  if (info.st_uid != ::geteuid()) throw SecureStorageException(folder + " belongs to another user");
  // Covers a folder that already existed with wider rights, such as 0755, and a umask that took
  // bits from the 0700 given to mkdir.
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) fail("cannot restrict " + folder, errno);
}

void LinuxSecureStorage::store(const std::map<std::string, std::string>& items) const {
  ensureFolder();
  json::Json document = json::Json::object();
  for (const auto& [key, value] : items) document[key] = value;
  const std::string text = document.dump();

  const std::filesystem::path target = filePath();
  std::random_device random;
  // The temporary sits beside the target, and its name carries the process id and a random number,
  // for example ".tmp-812-55", so that writers don't share one.
  const std::filesystem::path temp =
      target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
  if (std::error_code error = files::replaceFile(target, text, {.mode = files::kOwnerOnly, .temporary = temp})) {
    throw SecureStorageException("cannot replace " + target.string() + ": " + error.message());
  }
}

}  // namespace korvel::plugins
