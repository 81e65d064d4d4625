#include "native/draxo/ports/tcp_sample_read.h"

#include "lib/runtime/conn_capabilities.h"

#include <netinet/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace korvel::core::ports {
namespace {

// Linux's TCP_INFO record as kernels from 6.7 on return it (older ones return a prefix of
// it). The C library's header stops at an older layout, so the record is spelled out here.
struct kernelTcpRecord {
  std::uint8_t state, caState, retransmits, probes, backoff, options, wscale, rateFlags;
  std::uint32_t rto, ato, sndMss, rcvMss;
  std::uint32_t unacked, sacked, lost, retrans, fackets;
  std::uint32_t lastDataSent, lastAckSent, lastDataRecv, lastAckRecv;
  std::uint32_t pmtu, rcvSsthresh, rtt, rttvar, sndSsthresh, sndCwnd, advmss, reordering;
  std::uint32_t rcvRtt, rcvSpace;
  std::uint32_t totalRetrans;
  std::uint64_t pacingRate, maxPacingRate, bytesAcked, bytesReceived;
  std::uint32_t segsOut, segsIn;
  std::uint32_t notsentBytes, minRtt, dataSegsIn, dataSegsOut;
  std::uint64_t deliveryRate;
  std::uint64_t busyTime, rwndLimited, sndbufLimited;
  std::uint32_t delivered, deliveredCe;
  std::uint64_t bytesSent, bytesRetrans;
  std::uint32_t dsackDups, reordSeen;
  std::uint32_t rcvOoopack;
  std::uint32_t sndWnd;
  std::uint32_t rcvWnd;
  std::uint32_t rehash;
  std::uint16_t totalRto, totalRtoRecoveries;
  std::uint32_t totalRtoTime;
};
static_assert(offsetof(kernelTcpRecord, bytesAcked) == 120);
static_assert(offsetof(kernelTcpRecord, bytesSent) == 200);
static_assert(offsetof(kernelTcpRecord, sndWnd) == 228);
static_assert(offsetof(kernelTcpRecord, totalRtoRecoveries) == 242);
static_assert(sizeof(kernelTcpRecord) == 248);

// Everything up to the retransmitted byte count must be there.
constexpr std::size_t kMinimumRecord = offsetof(kernelTcpRecord, bytesRetrans) + sizeof(std::uint64_t);
constexpr std::size_t kRecordWithEpisodes = offsetof(kernelTcpRecord, totalRtoRecoveries) + sizeof(std::uint16_t);

std::uint32_t wholeMillis(std::uint32_t micros) { return micros / 1000; }

}  // namespace

std::optional<carrierTcpSample> tcpSampleFromKernelRecord(std::span<const std::byte> record) {
  if (record.size() < kMinimumRecord) return std::nullopt;
  kernelTcpRecord raw{};
  std::memcpy(&raw, record.data(), std::min(record.size(), sizeof(raw)));
  carrierTcpSample s;
  s.backoff = raw.backoff;
  s.retrans = raw.bytesRetrans;
  if (record.size() >= kRecordWithEpisodes) s.rtoEpisodes = raw.totalRtoRecoveries;
  // Fresh data sent is what was sent less what was sent again. The kernel's acknowledged
  // count takes in the SYN and the FIN, one each, which carry no data: without them it is
  // the data acknowledged, and what of the fresh data that leaves is in flight.
  const std::uint64_t fresh = raw.bytesSent >= raw.bytesRetrans ? raw.bytesSent - raw.bytesRetrans : 0;
  const std::uint64_t acked = std::min(raw.bytesAcked > 0 ? raw.bytesAcked - 1 : 0, fresh);
  s.inflight = fresh - acked;
  s.ackedBytes = acked;
  s.rxBytes = raw.bytesReceived;
  s.rttMS = wholeMillis(raw.rtt);
  s.rtoMS = wholeMillis(raw.rto);
  return s;
}

std::pair<carrierTcpSample, bool> readTCPSample(runtime::Conn& conn) {
  auto* raw = conn.as<runtime::RawSocketAccess>();
  if (raw == nullptr) return {carrierTcpSample{}, false};
  std::optional<carrierTcpSample> sample;
  const runtime::Error err = raw->controlSocket([&sample](runtime::SocketControl& socket) {
    std::array<std::byte, sizeof(kernelTcpRecord)> record{};
    socklen_t length = record.size();
    if (::getsockopt(socket.nativeHandle(), IPPROTO_TCP, TCP_INFO, record.data(), &length) != 0) return;
    sample = tcpSampleFromKernelRecord(std::span<const std::byte>(record.data(), length));
  });
  if (err || !sample) return {carrierTcpSample{}, false};
  return {*sample, true};
}

}  // namespace korvel::core::ports
