#include "platform/win/pipe/linux_pipe_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/win/instance/runtime_dir.h"

namespace korvel::platform::win {

std::unique_ptr<PipePort> makeLinuxPipePort(std::filesystem::path socketPath) {
  return std::make_unique<LinuxPipePort>(std::move(socketPath));
}

std::filesystem::path controlSocketPath(const std::filesystem::path& runtimeDirectory) {
  return runtimeDirectory / "KorvelVPN.sock";
}

std::filesystem::path defaultControlSocketPath() {
  const auto dir = sessionRuntimeDirectory();
  return dir ? controlSocketPath(*dir) : std::filesystem::path();
}

namespace {

PipeError errnoError(int err, const std::string& what, PipeError::Kind kind = PipeError::Kind::other) {
  return PipeError{kind, static_cast<std::uint32_t>(err),
                   what + ": " + std::strerror(err) + " (errno " + std::to_string(err) + ")"};
}

PipeError plainError(const std::string& text, PipeError::Kind kind = PipeError::Kind::other) {
  return PipeError{kind, 0, text};
}

// A descriptor closed when it goes, unless released.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : _fd(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : _fd(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      _fd = other.release();
    }
    return *this;
  }
  int get() const { return _fd; }
  bool valid() const { return _fd >= 0; }
  int release() { return std::exchange(_fd, -1); }
  void reset() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
  }

 private:
  int _fd = -1;
};

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Something accepts connections at `path`.
bool someoneListens(const std::filesystem::path& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return false;
  Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!probe.valid()) return false;
  return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// The socket's folder: made 0700 when missing; refused when another user owns it.
std::optional<PipeError> prepareFolder(const std::filesystem::path& dir) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) {
    if (errno != ENOENT) return errnoError(errno, "could not inspect the control socket folder " + dir.string());
    std::error_code ignored;
    std::filesystem::create_directories(dir.parent_path(), ignored);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return errnoError(errno, "could not create the control socket folder " + dir.string());
    }
    // The umask may have taken bits away from 0700, never added any; make it exact.
    ::chmod(dir.c_str(), 0700);
    if (::stat(dir.c_str(), &info) != 0) {
      return errnoError(errno, "could not inspect the control socket folder " + dir.string());
    }
  }
  if (!S_ISDIR(info.st_mode)) return plainError("the control socket folder " + dir.string() + " is not a folder");
  if (info.st_uid != ::geteuid()) {
    return plainError("the control socket folder " + dir.string() + " belongs to another user");
  }
  return std::nullopt;
}

std::atomic<unsigned> tempCounter{0};

}  // namespace

namespace detail {

// The listening socket, shared by every instance of the port's pipe; while it lives its
// lock is held and the socket file is ours.
struct LinuxPipeListener {
  Fd socket;
  Fd lock;
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;

  ~LinuxPipeListener() {
    // Only the file this listener made: the lock keeps other servers from replacing it,
    // and the identity check keeps us from removing anything we did not make.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode) {
      ::unlink(path.c_str());
    }
  }

  static std::unique_ptr<LinuxPipeListener> open(const std::filesystem::path& path, PipeError& error) {
    sockaddr_un address;
    if (!fillAddress(path, address)) {
      error = plainError(path.empty() ? "no usable runtime folder for the control socket"
                                      : "the control socket path is too long: " + path.string());
      return nullptr;
    }
    const std::filesystem::path dir = path.parent_path();
    if (auto failed = prepareFolder(dir)) {
      error = *failed;
      return nullptr;
    }

    auto listener = std::make_unique<LinuxPipeListener>();
    listener->path = path;
    const std::filesystem::path lockPath = path.string() + ".lock";
    listener->lock = Fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!listener->lock.valid()) {
      error = errnoError(errno, "could not open the control socket lock " + lockPath.string());
      return nullptr;
    }
    if (::flock(listener->lock.get(), LOCK_EX | LOCK_NB) != 0) {
      error = errno == EWOULDBLOCK
                  ? errnoError(errno, "the control socket is served already", PipeError::Kind::accessDenied)
                  : errnoError(errno, "could not lock the control socket");
      return nullptr;
    }

    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
      if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid()) {
        error = plainError(path.string() + " exists and is not this user's socket; it was left alone");
        return nullptr;
      }
      if (someoneListens(path)) {
        error = plainError("something already listens on " + path.string(), PipeError::Kind::accessDenied);
        return nullptr;
      }
      // A stale socket of ours: the rename below replaces it.
    } else if (errno != ENOENT) {
      error = errnoError(errno, "could not inspect " + path.string());
      return nullptr;
    }

    // Bound and restricted under a temporary name, then renamed into place, so the socket
    // never appears under its name with wider permissions.
    const std::filesystem::path temp =
        dir / (".KorvelVPN-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) + ".sock");
    sockaddr_un tempAddress;
    if (!fillAddress(temp, tempAddress)) {
      error = plainError("the control socket path is too long: " + path.string());
      return nullptr;
    }
    listener->socket = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener->socket.valid()) {
      error = errnoError(errno, "could not make the control socket");
      return nullptr;
    }
    ::unlink(temp.c_str());
    auto fail = [&](const std::string& what) {
      error = errnoError(errno, what);
      ::unlink(temp.c_str());
      return nullptr;
    };
    if (::bind(listener->socket.get(), reinterpret_cast<const sockaddr*>(&tempAddress), sizeof(tempAddress)) != 0) {
      return fail("could not bind the control socket");
    }
    if (::chmod(temp.c_str(), 0600) != 0) return fail("could not restrict the control socket");
    // As deep as the system allows: a burst of clients waits for the accept instead of being
    // refused.
    if (::listen(listener->socket.get(), SOMAXCONN) != 0) return fail("could not listen on the control socket");
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("could not put the control socket in place");
    struct stat made {};
    if (::lstat(path.c_str(), &made) == 0) {
      listener->device = made.st_dev;
      listener->inode = made.st_ino;
    }
    return listener;
  }
};

// The port's listener and how many instances use it. Opening and closing it happen under
// one lock, so an instance made while the last one closes waits for the old listener to be
// gone (its lock released, its file removed) instead of finding the socket "served already".
// Shared by the port and its instances, which may outlive it.
struct LinuxPipeListenerSlot {
  std::mutex mutex;
  std::unique_ptr<LinuxPipeListener> listener;
  std::size_t users = 0;

  // The listener for one more instance, opened when there is none.
  LinuxPipeListener* acquire(const std::filesystem::path& path, bool firstInstance, PipeError& error) {
    std::lock_guard lock(mutex);
    if (listener && firstInstance) {
      error = plainError("the control socket is served already", PipeError::Kind::accessDenied);
      return nullptr;
    }
    if (!listener) {
      listener = LinuxPipeListener::open(path, error);
      if (!listener) return nullptr;
    }
    ++users;
    return listener.get();
  }

  void release() {
    std::lock_guard lock(mutex);
    if (users > 0 && --users == 0) listener.reset();
  }
};

}  // namespace detail

namespace {

class LinuxPipeInstance final : public PipeInstance {
 public:
  LinuxPipeInstance(std::shared_ptr<detail::LinuxPipeListenerSlot> slot, detail::LinuxPipeListener* listener, Fd cancel,
                    PipeInstanceSettings settings)
      : _slot(std::move(slot)), _listener(listener), _cancel(std::move(cancel)), _settings(std::move(settings)) {}
  ~LinuxPipeInstance() override { close(); }

  PipeIo waitForClient() override {
    int listening = -1;
    {
      std::lock_guard lock(_mutex);
      if (_closed) return failed(plainError("the pipe instance is closed"));
      if (_fd >= 0 && !_disconnected) return PipeIo{};
      // A disconnected client's socket goes; the instance waits for the next one.
      if (_fd >= 0) ::close(_fd);
      _fd = -1;
      _disconnected = false;
      listening = _listener->socket.get();
    }
    for (;;) {
      const int ready = waitFor(listening, POLLIN);
      if (ready == kCancelled) return PipeIo{PipeIo::Status::cancelled, 0, {}};
      if (ready == kFailed) return failed(errnoError(errno, "could not wait for a client"));
      Fd client(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!client.valid()) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
        return failed(errnoError(errno, "could not accept a client"));
      }
      if (!peerAllowed(client.get())) continue;  // refused: closed here, keep waiting
      const int out = static_cast<int>(_settings.outBufferSize);
      const int in = static_cast<int>(_settings.inBufferSize);
      ::setsockopt(client.get(), SOL_SOCKET, SO_SNDBUF, &out, sizeof(out));
      ::setsockopt(client.get(), SOL_SOCKET, SO_RCVBUF, &in, sizeof(in));
      std::lock_guard lock(_mutex);
      if (_closed) return failed(plainError("the pipe instance is closed"));
      _fd = client.release();
      return PipeIo{};
    }
  }

  PipeIo read(std::span<std::uint8_t> buffer) override {
    const int fd = connectedFd();
    if (fd < 0) return failed(plainError("no client is connected"));
    for (;;) {
      const int ready = waitFor(fd, POLLIN);
      if (ready == kCancelled) return PipeIo{PipeIo::Status::cancelled, 0, {}};
      if (ready == kFailed) return failed(errnoError(errno, "could not wait for the client"));
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n > 0) return PipeIo{PipeIo::Status::ok, static_cast<std::size_t>(n), {}};
      if (n == 0) return PipeIo{PipeIo::Status::ended, 0, {}};
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return failed(errnoError(errno, "could not read from the client", PipeError::Kind::disconnected));
    }
  }

  PipeIo write(std::span<const std::uint8_t> bytes) override {
    const int fd = connectedFd();
    if (fd < 0) return failed(plainError("no client is connected"));
    std::size_t written = 0;
    while (written < bytes.size()) {
      const int ready = waitFor(fd, POLLOUT);
      if (ready == kCancelled) return PipeIo{PipeIo::Status::cancelled, written, {}};
      if (ready == kFailed) return failed(errnoError(errno, "could not wait for the client"));
      const ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
      if (n >= 0) {
        written += static_cast<std::size_t>(n);
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      PipeIo io = failed(errnoError(errno, "could not write to the client", PipeError::Kind::disconnected));
      io.bytes = written;
      return io;
    }
    return PipeIo{PipeIo::Status::ok, written, {}};
  }

  void cancelIo() override {
    std::lock_guard lock(_mutex);
    if (_closed) return;
    const std::uint64_t one = 1;
    // The counter stays non-zero: every later wait sees the cancellation too.
    [[maybe_unused]] const ssize_t n = ::write(_cancel.get(), &one, sizeof(one));
  }

  void disconnect() override {
    std::lock_guard lock(_mutex);
    if (_closed || _fd < 0) return;
    // Shut down, not closed: another thread may be waiting on the descriptor.
    ::shutdown(_fd, SHUT_RDWR);
    _disconnected = true;
  }

  void close() override {
    {
      std::lock_guard lock(_mutex);
      if (_closed) return;
      _closed = true;
      if (_fd >= 0) ::close(_fd);
      _fd = -1;
      _cancel.reset();
      _listener = nullptr;
    }
    // The last instance takes the listener and the socket file with it.
    _slot->release();
  }

 private:
  static constexpr int kReady = 0;
  static constexpr int kCancelled = 1;
  static constexpr int kFailed = 2;

  int connectedFd() {
    std::lock_guard lock(_mutex);
    return _closed ? -1 : _fd;
  }

  // Blocks until fd is ready for `events` (or hung up), or the instance is cancelled.
  int waitFor(int fd, short events) {
    if (fd < 0) {
      errno = EBADF;
      return kFailed;
    }
    pollfd fds[2] = {{_cancel.get(), POLLIN, 0}, {fd, events, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return kFailed;
      }
      if (fds[0].revents != 0) return kCancelled;
      if (fds[1].revents & POLLNVAL) {
        errno = EBADF;
        return kFailed;
      }
      if (fds[1].revents != 0) return kReady;
    }
  }

  bool peerAllowed(int fd) const {
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    if (_settings.security.administrators && peer.uid == 0) return true;
    uid_t user = 0;
    const std::string& text = _settings.security.user;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), user);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && peer.uid == user;
  }

  static PipeIo failed(PipeError error) { return PipeIo{PipeIo::Status::failed, 0, std::move(error)}; }

  std::mutex _mutex;
  std::shared_ptr<detail::LinuxPipeListenerSlot> _slot;
  // Valid while the instance is open: its use keeps the slot's listener.
  detail::LinuxPipeListener* _listener;
  Fd _cancel;
  PipeInstanceSettings _settings;
  int _fd = -1;
  bool _disconnected = false;
  bool _closed = false;
};

}  // namespace

LinuxPipePort::LinuxPipePort(std::filesystem::path socketPath)
    : _socketPath(std::move(socketPath)), _slot(std::make_shared<detail::LinuxPipeListenerSlot>()) {}

LinuxPipePort::~LinuxPipePort() = default;

ProcessUser LinuxPipePort::readProcessUser() { return ProcessUser{std::to_string(::geteuid()), {}}; }

PipeOpen LinuxPipePort::createInstance(const PipeInstanceSettings& settings) {
  Fd cancel(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!cancel.valid()) return PipeOpen{nullptr, errnoError(errno, "could not make the pipe's cancel event")};
  PipeError error;
  detail::LinuxPipeListener* listener = _slot->acquire(_socketPath, settings.firstInstance, error);
  if (!listener) return PipeOpen{nullptr, error};
  return PipeOpen{std::make_shared<LinuxPipeInstance>(_slot, listener, std::move(cancel), settings), {}};
}

}  // namespace korvel::platform::win
