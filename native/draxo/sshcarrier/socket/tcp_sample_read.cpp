#include "native/draxo/sshcarrier/socket/tcp_sample_read.h"

#include "lib/runtime/conn_capabilities.h"

#include <algorithm>

namespace korvel::core::ports {
namespace {

std::uint32_t wholeMillis(time::Duration d) {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

std::optional<carrierTcpSample> tcpSampleOf(const runtime::TcpInfo& info) {
  if (!info.sendCounts) return std::nullopt;
  carrierTcpSample s;
  s.backoff = info.backoff;
  s.retrans = info.retransmittedBytes;
  s.rtoEpisodes = info.rtoRecoveries;
  // Fresh data sent is what was sent less what was sent again. The kernel's acknowledged
  // count takes in the SYN and the FIN, one each, which carry no data: without them it is
  // the data acknowledged, and what of the fresh data that leaves is in flight.
  const std::uint64_t fresh = info.bytesSent >= info.retransmittedBytes ? info.bytesSent - info.retransmittedBytes : 0;
  const std::uint64_t acked = std::min(info.bytesAcked > 0 ? info.bytesAcked - 1 : 0, fresh);
  s.inflight = fresh - acked;
  s.ackedBytes = acked;
  s.rxBytes = info.bytesReceived;
  s.rttMS = wholeMillis(info.rtt);
  s.rtoMS = wholeMillis(info.rto);
  return s;
}

std::optional<carrierTcpSample> tcpSampleFromKernelRecord(std::span<const std::byte> record) {
  std::optional<runtime::TcpInfo> info = runtime::tcpInfoFromKernelRecord(record);
  if (!info) return std::nullopt;
  return tcpSampleOf(*info);
}

std::pair<carrierTcpSample, bool> readTCPSample(runtime::Conn& conn) {
  auto* raw = conn.as<runtime::RawSocketAccess>();
  if (raw == nullptr) return {carrierTcpSample{}, false};
  std::optional<carrierTcpSample> sample;
  const runtime::Error err = raw->controlSocket([&sample](runtime::SocketControl& socket) {
    if (std::optional<runtime::TcpInfo> info = socket.readTcpInfo()) sample = tcpSampleOf(*info);
  });
  if (err || !sample) return {carrierTcpSample{}, false};
  return {*sample, true};
}

}  // namespace korvel::core::ports
