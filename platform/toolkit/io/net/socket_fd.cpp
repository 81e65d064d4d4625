/*
 * Converts between SocketAddress and the system's structures and wraps the socket calls that
 * report errors and end points. Address bytes are in network order on both sides and are copied as
 * they are; only ports are swapped.
 */
#include "platform/toolkit/io/net/socket_fd.h"

#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::toolkit::io::net::detail {

void OwnedFd::reset() {
  if (_fd >= 0) ::close(_fd);
  // Forgets the number, so a second reset or the destructor cannot close a descriptor that has
  // since reused it.
  _fd = -1;
}

NativeAddress toNative(const SocketAddress& address) {
  NativeAddress native;
  if (address.address.isV4()) {
    auto* in = reinterpret_cast<sockaddr_in*>(&native.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(address.port);
    std::memcpy(&in->sin_addr, address.address.bytes().data(), 4);
    // The length of the family's own structure, not of the larger storage.
    native.length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&native.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(address.port);
    std::memcpy(&in6->sin6_addr, address.address.bytes().data(), 16);
    native.length = sizeof(sockaddr_in6);
  }
  return native;
}

SocketAddress fromNative(const sockaddr* address) {
  if (address == nullptr) return {};
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &in->sin_addr, 4);
    return {IpAddress::v4(bytes), ntohs(in->sin_port)};
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &in6->sin6_addr, 16);
    return {IpAddress::v6(bytes), ntohs(in6->sin6_port)};
  }
  return {};
}

// Call it right after the failed call, before another one overwrites errno.
std::error_code lastError() { return {errno, std::system_category()}; }

std::error_code pendingError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a second call no longer sees the same error. With none
  // pending, the code returned is 0.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return lastError();
  return {error, std::system_category()};
}

SocketAddress localAddressOf(int fd) {
  NativeAddress native;
  // The call reads this as the room available and writes back the length used; left at 0, no
  // address would be stored.
  native.length = sizeof native.storage;
  if (::getsockname(fd, native.get(), &native.length) != 0) return {};
  return fromNative(native.get());
}

SocketAddress peerAddressOf(int fd) {
  NativeAddress native;
  native.length = sizeof native.storage;
  if (::getpeername(fd, native.get(), &native.length) != 0) return {};
  return fromNative(native.get());
}

}  // namespace korvel::toolkit::io::net::detail
