#pragma once

// Helpers the socket classes share: an owned descriptor and the conversions between
// SocketAddress and the system's address structures. Internal to io/net.

#include <sys/socket.h>

#include <system_error>
#include <utility>

#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::toolkit::io::net::detail {

// Closes its descriptor when it goes.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : _fd(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      reset();
      _fd = std::exchange(other._fd, -1);
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return _fd; }
  bool valid() const { return _fd >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(_fd, -1); }
  void reset();

 private:
  int _fd = -1;
};

struct NativeAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
};

NativeAddress toNative(const SocketAddress& address);
SocketAddress fromNative(const sockaddr* address);

std::error_code lastError();
// The pending error of a socket (SO_ERROR).
std::error_code pendingError(int fd);
SocketAddress localAddressOf(int fd);
SocketAddress peerAddressOf(int fd);

}  // namespace korvel::toolkit::io::net::detail
