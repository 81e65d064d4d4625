#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "platform/win/instance/instance_port.h"

namespace korvel::platform::win {

namespace {

constexpr const char* kTag = "instance";
constexpr const char* kSocketName = "KorvelVPNDesktop.sock";
// A request or reply is one short JSON line; anything longer is refused.
constexpr std::size_t kMaxMessage = 64 * 1024;
// Requests and replies are flat objects whose deepest member is an array of texts.
constexpr std::size_t kMaxMessageDepth = 4;
// Connections waiting for their request line; more are refused.
constexpr std::size_t kMaxConnections = 64;
// How long a connection may take to send its request line before it is closed.
constexpr std::chrono::seconds kRequestTime{2};

// A request or reply as the bounded reader takes it: a JSON object, nothing deeper than
// kMaxMessageDepth, no key given twice.
std::optional<json::Json> readMessage(std::string_view text) {
  if (text.size() > kMaxMessage) return std::nullopt;
  auto parsed = json::parseStrict(text, json::StrictOptions{.maxDepth = kMaxMessageDepth});
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed).value();
}

// Waits until fd is ready for `events` or the deadline passes.
bool readyBefore(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// "Local\KorvelVPNDesktop" -> "KorvelVPNDesktop": the namespace prefix is the directory.
std::string lockFileName(const std::string& mutexName) {
  std::string base = mutexName;
  if (const auto slash = base.find_last_of("\\/"); slash != std::string::npos) base = base.substr(slash + 1);
  std::string safe;
  for (char c : base) safe.push_back((std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_');
  return safe + ".lock";
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const auto text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

class FileLock final : public NamedMutexHandle {
 public:
  explicit FileLock(int fd) : _fd(fd) {}
  ~FileLock() override { ::close(_fd); }  // closing the descriptor releases the lock

 private:
  int _fd;
};

// A request or reply as it goes over the socket: one line.
std::string lineOf(const json::Json& message) {
  return message.dump(-1, ' ', false, json::Json::error_handler_t::replace) + "\n";
}

// One request to the running instance: connect, send a line, read the reply line, all
// within `limit`. An instance that takes the connection and answers nothing in time (it is
// stopped, or hung) gives no answer, like one whose backlog is full.
std::optional<json::Json> ask(const std::filesystem::path& socketPath, const std::string& line, time::Duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  sockaddr_un address{};
  if (!fillAddress(socketPath, address)) return std::nullopt;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  // Without waiting: a full backlog answers EAGAIN at once.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  for (std::size_t sent = 0; sent < line.size();) {
    const auto n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && readyBefore(fd, POLLOUT, deadline)) {
      continue;
    } else {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buffer[4096];
  while (reply.size() <= kMaxMessage && reply.find('\n') == std::string::npos) {
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      reply.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && readyBefore(fd, POLLIN, deadline)) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  return readMessage(std::string_view(reply).substr(0, reply.find('\n')));
}

// Serves hand-over requests on the UI thread through fd watches; no threads of its own.
class SocketHandOverService final : public HandOverService {
 public:
  SocketHandOverService(int listenFd, std::filesystem::path path, WindowSystem& windows,
                        toolkit::async::Executor& uiThread, ForwardedLinksHandler onLinks)
      : _listenFd(listenFd), _path(std::move(path)), _windows(windows), _uiThread(uiThread),
        _onLinks(std::move(onLinks)) {
    _listenWatch = _uiThread.watchFd(_listenFd, toolkit::async::FdEvents::readable,
                                     [this](toolkit::async::FdEvents) { acceptOne(); });
  }

  ~SocketHandOverService() override {
    _uiThread.unwatchFd(_listenWatch);
    for (auto& [fd, connection] : _connections) {
      _uiThread.unwatchFd(connection.watch);
      _uiThread.cancel(connection.deadline);
      ::close(fd);
    }
    ::close(_listenFd);
    ::unlink(_path.c_str());
  }

 private:
  struct Connection {
    toolkit::async::Executor::WatchId watch = 0;
    toolkit::async::Executor::TimerId deadline = 0;
    std::string buffer;
  };

  void acceptOne() {
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Only this user's processes may drive the window.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
      log::warning(kTag, "hand-over request from another user refused");
      ::close(fd);
      return;
    }
    if (_connections.size() >= kMaxConnections) {
      ::close(fd);
      return;
    }
    auto& connection = _connections[fd];
    connection.watch = _uiThread.watchFd(fd, toolkit::async::FdEvents::readable,
                                         [this, fd](toolkit::async::FdEvents) { readFrom(fd); });
    // A connection that never completes its line must not keep its place.
    connection.deadline = _uiThread.postAfter(kRequestTime, [this, fd] { drop(fd); });
  }

  void drop(int fd) {
    auto it = _connections.find(fd);
    if (it == _connections.end()) return;
    _uiThread.unwatchFd(it->second.watch);
    _connections.erase(it);
    ::close(fd);
  }

  void readFrom(int fd) {
    auto it = _connections.find(fd);
    if (it == _connections.end()) return;
    char buffer[4096];
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n > 0) it->second.buffer.append(buffer, static_cast<std::size_t>(n));
    const auto newline = it->second.buffer.find('\n');
    if (n > 0 && newline == std::string::npos && it->second.buffer.size() < kMaxMessage) return;
    if (newline == std::string::npos && it->second.buffer.size() >= kMaxMessage) {
      log::warning(kTag, "hand-over request refused: longer than " + std::to_string(kMaxMessage) + " bytes");
    }
    std::string request = it->second.buffer.substr(0, newline == std::string::npos ? 0 : newline);
    _uiThread.unwatchFd(it->second.watch);
    _uiThread.cancel(it->second.deadline);
    _connections.erase(it);
    const auto reply = answer(request).dump() + "\n";
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
  }

  json::Json answer(const std::string& text) {
    const auto read = readMessage(text);
    if (!read || !read->contains("op") || !(*read)["op"].is_string()) return {{"ok", false}};
    const json::Json& request = *read;
    const auto op = request["op"].get<std::string>();
    if (op == "find") {
      if (!request.contains("class") || !request["class"].is_string() || !request.contains("title") ||
          !request["title"].is_string()) {
        return {{"ok", false}};
      }
      const auto window = _windows.findWindow(request["class"].get<std::string>(), request["title"].get<std::string>());
      return {{"ok", window != 0}, {"window", window}};
    }
    const auto window = ownTopLevel(request);
    if (!window) return {{"ok", false}};
    if (op == "restore") {
      _windows.showWindow(window, ShowCommand::restore);
      _windows.setForeground(window);
      return {{"ok", true}};
    }
    if (op == "links" && request.contains("arguments") && request["arguments"].is_array()) {
      std::vector<std::string> arguments;
      for (const auto& entry : request["arguments"]) {
        arguments.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
      }
      if (_onLinks) _onLinks(std::move(arguments));
      return {{"ok", true}};
    }
    return {{"ok", false}};
  }

  // The window a request names, when it is a top-level window of this process.
  WindowHandle ownTopLevel(const json::Json& request) const {
    if (!request.contains("window") || !request["window"].is_number_unsigned()) return 0;
    const auto window = request["window"].get<WindowHandle>();
    const auto info = _windows.windowInfo(window);
    return info && info->parent == 0 ? window : 0;
  }

  int _listenFd;
  std::filesystem::path _path;
  WindowSystem& _windows;
  toolkit::async::Executor& _uiThread;
  ForwardedLinksHandler _onLinks;
  toolkit::async::Executor::WatchId _listenWatch = 0;
  std::map<int, Connection> _connections;
};

class LinuxInstancePort final : public InstancePort {
 public:
  explicit LinuxInstancePort(std::filesystem::path directory) : _directory(std::move(directory)) {}

  SessionMutex createSessionMutex(const std::string& name) override {
    SessionMutex result;
    const auto path = _directory / lockFileName(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      log::error(kTag, "cannot open the instance lock " + path.string() + ": " + std::strerror(errno));
      return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      result.status = MutexStatus::created;
    } else if (errno == EWOULDBLOCK) {
      result.status = MutexStatus::alreadyExisted;
    } else {
      ::close(fd);
      return result;
    }
    result.handle = std::make_unique<FileLock>(fd);
    return result;
  }

  std::optional<InstanceWindow> findInstanceWindow(const std::string& className, const std::string& title,
                                                   time::Duration limit) override {
    const auto reply = ask(socketPath(), lineOf({{"op", "find"}, {"class", className}, {"title", title}}), limit);
    if (!reply || !reply->value("ok", false) || !reply->contains("window") || !(*reply)["window"].is_number_unsigned()) {
      return std::nullopt;
    }
    return InstanceWindow{(*reply)["window"].get<std::uint64_t>()};
  }

  bool restoreAndForeground(const InstanceWindow& window, time::Duration limit) override {
    const auto reply = ask(socketPath(), lineOf({{"op", "restore"}, {"window", window.id}}), limit);
    return reply && reply->value("ok", false);
  }

  bool forwardLinks(const InstanceWindow& window, const std::vector<std::string>& arguments,
                    time::Duration limit) override {
    const std::string line = lineOf({{"op", "links"}, {"window", window.id}, {"arguments", arguments}});
    if (line.size() > kMaxMessage) {
      // The running instance would refuse it unread. The links may carry tokens: only their
      // size is logged.
      std::size_t bytes = 0;
      for (const std::string& argument : arguments) bytes += argument.size();
      log::warning(kTag, "links of " + std::to_string(bytes) + " bytes not handed over: a request holds at most " +
                             std::to_string(kMaxMessage) + " bytes");
      return false;
    }
    const auto reply = ask(socketPath(), line, limit);
    return reply && reply->value("ok", false);
  }

  std::unique_ptr<HandOverService> serveHandOver(WindowSystem& windows, toolkit::async::Executor& uiThread,
                                                 ForwardedLinksHandler onLinks) override {
    const auto path = socketPath();
    sockaddr_un address{};
    if (!fillAddress(path, address)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // Only the holder of the instance lock serves, so a socket file still there is stale.
    ::unlink(path.c_str());
    // The directory is the user's alone (0700); the socket itself is narrowed right after.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // As deep a backlog as the system allows: a burst of later starts waits its turn.
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      log::error(kTag, "cannot serve the hand-over socket " + path.string() + ": " + std::strerror(errno));
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<SocketHandOverService>(fd, path, windows, uiThread, std::move(onLinks));
  }

 private:
  std::filesystem::path socketPath() const { return _directory / kSocketName; }

  std::filesystem::path _directory;
};

}  // namespace

std::unique_ptr<InstancePort> makeLinuxInstancePort(std::filesystem::path runtimeDirectory) {
  return std::make_unique<LinuxInstancePort>(std::move(runtimeDirectory));
}

}  // namespace korvel::platform::win
