#include "native/draxo/tunnel/e2e/socket_info.h"

// The kernel's own header: the C library's copy of tcp_info lacks the window fields.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace korvel::core::tunnel::e2e {

std::optional<std::uint32_t> peerWindow(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
  if (length < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) return std::nullopt;
  return info.tcpi_snd_wnd;
}

}  // namespace korvel::core::tunnel::e2e
