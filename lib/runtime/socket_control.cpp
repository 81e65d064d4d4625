/*
 * Applies options and local binds to a socket handle through setsockopt and bind, and decodes the
 * kernel's TCP statistics into a TcpInfo. The integer setters go through one helper, so a failed
 * call comes back as an Error built from errno and a label naming the call, while an empty Error
 * means success. Statistics take two steps: readTcpInfo fetches raw bytes, and
 * tcpInfoFromKernelRecord interprets them by length without touching a socket.
 * SocketConn::controlSocket builds a SocketControl from its native handle under its mutex, so the
 * handle is borrowed for that callback.
 */
#include "lib/runtime/socket_control.h"

#include "lib/runtime/conn_errors.h"

#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

namespace korvel::runtime {

namespace {

// The kernel's TCP statistics record as Linux lays it out. A kernel may return a shorter
// record than this; fields past the returned length stay zero.
struct KernelTcpInfo {
  // Order and width of the fields are the format here: the record is copied in bytewise, so a
  // field inserted, resized or moved shifts the meaning of those after it.
  std::uint8_t state, caState, retransmits, probes, backoff, options, wscale, rateFlags;
  std::uint32_t rto, ato, sndMss, rcvMss;
  std::uint32_t unacked, sacked, lost, retrans, fackets;
  std::uint32_t lastDataSent, lastAckSent, lastDataRecv, lastAckRecv;
  std::uint32_t pmtu, rcvSsthresh, rtt, rttvar, sndSsthresh, sndCwnd, advmss, reordering;
  std::uint32_t rcvRtt, rcvSpace;
  std::uint32_t totalRetrans;
  // The 8 single bytes and 24 four-byte fields before this end at 8 + 96 = 104, a multiple of 8,
  // so no padding is inserted.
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
// These stop the build if an edit or the target's alignment moves the fields whose offsets decide
// what a short record contains.
static_assert(offsetof(KernelTcpInfo, bytesAcked) == 120);
static_assert(offsetof(KernelTcpInfo, bytesSent) == 200);
static_assert(offsetof(KernelTcpInfo, totalRtoRecoveries) == 242);
static_assert(sizeof(KernelTcpInfo) == 248);

template <class Field>
bool covers(std::size_t length, std::size_t offset) {
  // The whole field must fit: with 212 bytes, an 8-byte field at offset 208 is not covered, since
  // it ends at 216.
  return length >= offset + sizeof(Field);
}

Error setOption(int handle, int level, int name, int value, const char* what) {
  if (::setsockopt(handle, level, name, &value, sizeof(value)) != 0) {
    return systemCallError(errno, what);
  }
  return {};
}

}  // namespace

Error SocketControl::setIntOption(int level, int name, int value) {
  return setOption(_handle, level, name, value, "setsockopt");
}

Error SocketControl::bindLocal(const asio::ip::address& address, std::uint16_t port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  // An IPv4 socket takes only IPv4 addresses; an IPv6 socket takes both, with IPv4 rewritten to
  // its mapped form. An IPv6 address on an IPv4 socket is refused below without a bind call.
  if (address.is_v4() && !_ipv6) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    const auto bytes = address.to_v4().to_bytes();
    // to_bytes is already in network order, so the address needs no swap, unlike the port.
    std::memcpy(&in->sin_addr, bytes.data(), bytes.size());
    length = sizeof(sockaddr_in);
  } else if (_ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const auto v6 = address.is_v4()
                        ? asio::ip::make_address_v6(asio::ip::v4_mapped, address.to_v4())
                        : address.to_v6();
    const auto bytes = v6.to_bytes();
    std::memcpy(&in6->sin6_addr, bytes.data(), bytes.size());
    in6->sin6_scope_id = static_cast<std::uint32_t>(v6.scope_id());
    length = sizeof(sockaddr_in6);
  } else {
    return systemCallError(EAFNOSUPPORT, "bind");
  }
  if (::bind(_handle, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    return systemCallError(errno, "bind");
  }
  return {};
}

Error SocketControl::bindToDevice(std::string_view interfaceName) {
  const std::string name(interfaceName);
  if (::setsockopt(_handle, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(),
                   static_cast<socklen_t>(name.size())) != 0) {
    return systemCallError(errno, "setsockopt SO_BINDTODEVICE");
  }
  return {};
}

Error SocketControl::bindToInterfaceIndex(unsigned index) {
  return setOption(_handle, SOL_SOCKET, SO_BINDTOIFINDEX, static_cast<int>(index),
                   "setsockopt SO_BINDTOIFINDEX");
}

Error SocketControl::setMaxSegment(int bytes) {
  return setOption(_handle, IPPROTO_TCP, TCP_MAXSEG, bytes, "setsockopt TCP_MAXSEG");
}

Error SocketControl::setMaxRetransmitTime(time::Duration limit) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  return setOption(_handle, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(ms),
                   "setsockopt TCP_USER_TIMEOUT");
}

Error SocketControl::setKeepAlive(const KeepAlive& keepAlive) {
  // Keep-alive is switched first and the timings follow. A failure returns at once and leaves the
  // options already set in force.
  if (auto e = setOption(_handle, SOL_SOCKET, SO_KEEPALIVE, keepAlive.enabled ? 1 : 0,
                         "setsockopt SO_KEEPALIVE")) {
    return e;
  }
  if (!keepAlive.enabled) return {};
  const auto seconds = [](time::Duration d) {
    // The system counts whole seconds; round up so a short setting never becomes "off".
    const auto s = std::chrono::ceil<std::chrono::seconds>(d).count();
    // 1500 ms becomes 2 and 1 ms becomes 1.
    return static_cast<int>(s < 1 ? 1 : s);
  };
  // A zero or negative idle, interval or count is not sent, so the socket keeps its current value
  // for it.
  if (keepAlive.idle > time::Duration::zero()) {
    if (auto e = setOption(_handle, IPPROTO_TCP, TCP_KEEPIDLE, seconds(keepAlive.idle),
                           "setsockopt TCP_KEEPIDLE")) {
      return e;
    }
  }
  if (keepAlive.interval > time::Duration::zero()) {
    if (auto e = setOption(_handle, IPPROTO_TCP, TCP_KEEPINTVL, seconds(keepAlive.interval),
                           "setsockopt TCP_KEEPINTVL")) {
      return e;
    }
  }
  if (keepAlive.count > 0) {
    if (auto e = setOption(_handle, IPPROTO_TCP, TCP_KEEPCNT, keepAlive.count,
                           "setsockopt TCP_KEEPCNT")) {
      return e;
    }
  }
  return {};
}

std::optional<TcpInfo> tcpInfoFromKernelRecord(std::span<const std::byte> record) {
  // Older kernels return a shorter record; demand at least the fields up to the byte counts.
  if (record.size() < offsetof(KernelTcpInfo, segsOut)) return std::nullopt;
  // Zeroed first, so fields beyond a short record read as 0; a record longer than 248 bytes is cut
  // to the known part. Copying also spares the caller's bytes from needing the struct's alignment.
  KernelTcpInfo raw{};
  std::memcpy(&raw, record.data(), std::min(record.size(), sizeof(raw)));
  TcpInfo info;
  info.backoff = raw.backoff;
  info.retransmits = raw.retransmits;
  info.totalRetransmits = raw.totalRetrans;
  // True from 216 bytes on. bytesSent lies just before bytesRetrans, so one check vouches for
  // both, and the flag tells a real zero from a count the kernel did not supply.
  info.sendCounts = covers<std::uint64_t>(record.size(), offsetof(KernelTcpInfo, bytesRetrans));
  if (info.sendCounts) {
    info.bytesSent = raw.bytesSent;
    info.retransmittedBytes = raw.bytesRetrans;
  }
  // Needs 244 bytes; otherwise rtoRecoveries keeps the default TcpInfo gives it.
  if (covers<std::uint16_t>(record.size(), offsetof(KernelTcpInfo, totalRtoRecoveries))) {
    info.rtoRecoveries = raw.totalRtoRecoveries;
  }
  info.unackedSegments = raw.unacked;
  info.sendMss = raw.sndMss;
  info.bytesReceived = raw.bytesReceived;
  info.bytesAcked = raw.bytesAcked;
  // The kernel reports both times in microseconds.
  info.rtt = std::chrono::microseconds(raw.rtt);
  info.rto = std::chrono::microseconds(raw.rto);
  return info;
}

std::optional<TcpInfo> SocketControl::readTcpInfo() const {
  std::array<std::byte, sizeof(KernelTcpInfo)> record{};
  // In and out: the call receives the buffer's capacity and replaces it with the bytes written,
  // which is the length the decoder judges fields by.
  socklen_t length = record.size();
  if (::getsockopt(_handle, IPPROTO_TCP, TCP_INFO, record.data(), &length) != 0) return std::nullopt;
  return tcpInfoFromKernelRecord(std::span<const std::byte>(record.data(), length));
}

}  // namespace korvel::runtime
