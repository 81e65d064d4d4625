#pragma once

#include <cstdint>
#include <optional>

namespace korvel::core::tunnel::e2e {

// The receive window the peer of a TCP socket advertised last (scaled), from the kernel's
// TCP_INFO; nullopt when the kernel does not tell.
std::optional<std::uint32_t> peerWindow(int fd);

}  // namespace korvel::core::tunnel::e2e
