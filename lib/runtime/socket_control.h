#pragma once

#include "lib/runtime/error.h"
#include "lib/time/clock.h"

#include <asio/ip/address.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvel::runtime {

// TCP keep-alive of a dialled socket. Zero durations and count keep the system's values.
struct KeepAlive {
  bool enabled = true;
  time::Duration idle{};
  time::Duration interval{};
  int count = 0;
};

// The kernel's TCP statistics of one socket at one moment.
struct TcpInfo {
  std::uint32_t backoff = 0;            // retransmission time-out back-off count
  std::uint32_t retransmits = 0;        // retransmission time-outs in a row, now
  std::uint32_t totalRetransmits = 0;   // segments retransmitted over the socket's life
  std::uint64_t retransmittedBytes = 0;
  std::uint32_t unackedSegments = 0;    // segments in flight
  std::uint32_t sendMss = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t bytesAcked = 0;      // the SYN and the FIN count one each
  time::Duration rtt{};
  time::Duration rto{};
  // Bytes sent (retransmissions included) and retransmitted; only when `sendCounts`, since
  // older kernels stop short of them.
  bool sendCounts = false;
  std::uint64_t bytesSent = 0;
  // Retransmission time-out recovery episodes (kernels from 6.7 on; 0 before).
  std::uint32_t rtoRecoveries = 0;
};

// The statistics in a TCP_INFO record of the length the kernel returned; nothing when the
// record stops short of the received and acknowledged byte counts.
std::optional<TcpInfo> tcpInfoFromKernelRecord(std::span<const std::byte> record);

// A socket's native handle with the options our carriers and dialers set on it. Handed to a
// dialer's pre-connect hook and to RawSocketAccess callbacks; valid only during the call.
class SocketControl {
 public:
  using Handle = int;

  SocketControl(Handle handle, bool ipv6) : _handle(handle), _ipv6(ipv6) {}

  Handle nativeHandle() const { return _handle; }
  bool isIpv6() const { return _ipv6; }

  Error setIntOption(int level, int name, int value);
  // Binds to a local address (port 0 lets the system choose).
  Error bindLocal(const asio::ip::address& address, std::uint16_t port = 0);
  // Pins the socket to one interface by name or index; an empty name or index 0 lifts it.
  // Binding by name needs the right to do so; binding by index is what the core uses.
  Error bindToDevice(std::string_view interfaceName);
  Error bindToInterfaceIndex(unsigned index);
  // TCP maximum segment size.
  Error setMaxSegment(int bytes);
  // Time that written data may stay unacknowledged before the system gives the connection
  // up (the maximum retransmission time), at millisecond resolution.
  Error setMaxRetransmitTime(time::Duration limit);
  Error setKeepAlive(const KeepAlive& keepAlive);
  // Nothing when the socket is not TCP or the system gives no statistics.
  std::optional<TcpInfo> readTcpInfo() const;

 private:
  Handle _handle;
  bool _ipv6;
};

}  // namespace korvel::runtime
