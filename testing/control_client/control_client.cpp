#include "testing/control_client/control_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace korvel::testing {

std::optional<ControlClient> ControlClient::connect(const std::filesystem::path& socketPath, std::string& failure) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socketPath.native();
  if (text.empty() || text.size() >= sizeof(address.sun_path)) {
    failure = "the socket path is empty or too long: " + text;
    return std::nullopt;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    failure = std::string("socket: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    failure = "cannot connect to " + text + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  return ControlClient(fd);
}

ControlClient::~ControlClient() { close(); }

ControlClient::ControlClient(ControlClient&& other) noexcept
    : _fd(std::exchange(other._fd, -1)), _ended(other._ended), _pending(std::move(other._pending)) {}

ControlClient& ControlClient::operator=(ControlClient&& other) noexcept {
  if (this != &other) {
    close();
    _fd = std::exchange(other._fd, -1);
    _ended = other._ended;
    _pending = std::move(other._pending);
  }
  return *this;
}

void ControlClient::close() {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

void ControlClient::shutdownWrite() {
  if (_fd >= 0) ::shutdown(_fd, SHUT_WR);
}

bool ControlClient::sendLine(std::string_view line) {
  std::string bytes(line);
  if (bytes.empty() || bytes.back() != '\n') bytes.push_back('\n');
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::send(_fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> ControlClient::readLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[16384];
  while (true) {
    if (const std::size_t end = _pending.find('\n'); end != std::string::npos) {
      std::string line = _pending.substr(0, end);
      _pending.erase(0, end + 1);
      return line;
    }
    if (_ended || _fd < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd watch{_fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t n = ::recv(_fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      _ended = true;
      continue;  // a last line may still sit in _pending only when it ended with a line feed
    }
    _pending.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace korvel::testing
