#pragma once

// The socket mark (SO_MARK) that the program's own sockets carry on Linux: those of the
// tunnel core that must reach the physical network, and those of the VPN engines the runner
// starts. The runner's filtering rules tell the program's traffic apart by it, since a
// packet filter cannot see which program sent a packet.
//
//   ::setsockopt(fd, SOL_SOCKET, SO_MARK, &kProgramSocketMark, sizeof kProgramSocketMark);

#include <cstdint>

namespace korvel::netif {

// "KV" and 1: a value no routing policy of the system is likely to use.
inline constexpr std::uint32_t kProgramSocketMark = 0x4B560001;

}  // namespace korvel::netif
