#pragma once

// What the benchmark serves behind the stack's TCP forwarder, in process, with payloads
// made before any clock starts:
//   kSinkPort   reads everything into the landing buffer until the application
//               half-closes, then closes (the upload rows);
//   kSourcePort reads the 8-byte big-endian length and answers with that many bytes of
//               the payload (at most all of it), then closes (download and fetch rows).

#include "lib/netstack/tcp/tcp_forwarder.h"
#include "lib/netstack/tcp/tcp_stream_conn.h"
#include "lib/runtime/runtime.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvel::netstack::bench {

inline constexpr std::uint16_t kSinkPort = 9;
inline constexpr std::uint16_t kSourcePort = 19;

struct StackServices {
  std::shared_ptr<const std::vector<std::byte>> payload;
  // Where the sink writes; its owner keeps it alive while the services run.
  std::span<std::byte> landing;
  // Bytes the last sink connection took, set with release once it has read them all.
  std::atomic<std::size_t> sunk{0};
  std::atomic<std::uint64_t> sinksDone{0};
  std::atomic<std::uint64_t> failed{0};
};

// Installs the services on the stack's TCP (call on the strand).
std::shared_ptr<tcp::TcpForwarder> installStackServices(tcp::TcpProtocol& protocol, runtime::Runtime& rt,
                                                        std::shared_ptr<StackServices> services);

}  // namespace korvel::netstack::bench
