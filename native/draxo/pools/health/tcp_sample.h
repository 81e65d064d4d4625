#pragma once

// The kernel's statistics of one carrier's TCP socket at one moment, as the pool's health
// pass judges them (read by sshcarrier/socket/tcp_sample_read), and the sampler the pool takes.

#include "lib/runtime/conn.h"
#include "native/draxo/sshcarrier/socket/tcp_sample_read.h"

#include <functional>
#include <optional>

namespace korvel::core::pools {

using tcpSample = ports::carrierTcpSample;

// Takes one sample of the connection's socket; none when the connection offers no socket
// or the query failed.
using TCPSampler = std::function<std::optional<tcpSample>(runtime::Conn&)>;

// The kernel's own sampler.
inline std::optional<tcpSample> kernelTCPSample(runtime::Conn& conn) {
  auto [sample, ok] = ports::readTCPSample(conn);
  if (!ok) return std::nullopt;
  return sample;
}

}  // namespace korvel::core::pools
