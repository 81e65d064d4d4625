#include "platform/win/pipe/linux_pipe_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace korvel::platform::win {

std::optional<LinuxPipeClient> LinuxPipeClient::connect(const std::filesystem::path& socketPath,
                                                        std::chrono::milliseconds limit) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socketPath.native();
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // A connect waits while the server's backlog is full, for the send time-out at most.
  const auto ms = std::max<std::chrono::milliseconds::rep>(limit.count(), 1);
  timeval timeout{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // Writes block until the server reads, as before.
  timeval none{};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof(none));
  return LinuxPipeClient(fd);
}

LinuxPipeClient::~LinuxPipeClient() { close(); }

LinuxPipeClient::LinuxPipeClient(LinuxPipeClient&& other) noexcept
    : _fd(std::exchange(other._fd, -1)), _ended(other._ended) {}

LinuxPipeClient& LinuxPipeClient::operator=(LinuxPipeClient&& other) noexcept {
  if (this != &other) {
    close();
    _fd = std::exchange(other._fd, -1);
    _ended = other._ended;
  }
  return *this;
}

bool LinuxPipeClient::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string LinuxPipeClient::readUntil(const std::function<bool(const std::string&)>& done,
                                       std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[16384];
  while (!_ended && !done(got)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{_fd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::recv(_fd, buffer, sizeof(buffer), 0);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      _ended = true;
    }
  }
  return got;
}

bool LinuxPipeClient::waitForClose(std::chrono::milliseconds limit) {
  readUntil([](const std::string&) { return false; }, limit);
  return _ended;
}

void LinuxPipeClient::setReceiveBuffer(int bytes) { ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)); }

void LinuxPipeClient::close() {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

}  // namespace korvel::platform::win
