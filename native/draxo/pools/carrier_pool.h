#pragma once

// What carries a tunnel's flows: a pool of carriers that dials flows as a runtime::Dialer
// ("tcp*" gives a stream, "udp*" a DatagramConn), opens ICMP echo flows, reports when it
// has ended and why, and tells whether a new start could reconnect.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/dialer.h"
#include "lib/runtime/error.h"

#include <cstddef>

namespace korvel::core::pools {

class CarrierPool : public runtime::Dialer {
 public:
  // A datagram connection to `peer` (an IP address) whose writes send one ICMP echo message
  // each and whose reads yield the peer's ICMP messages.
  virtual asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken token,
                                                                                    std::string peer) = 0;
  // Carriers up now.
  virtual std::size_t Count() const = 0;
  // Ends when the pool has ended (closed, its context ended, or it lost its carriers for good).
  virtual runtime::CancelToken Done() const = 0;
  // Why it ended; none while it runs and after Close.
  virtual runtime::Error Err() const = 0;
  // Whether a new start could bring the tunnel back: false after the node refused for good.
  virtual bool CanReconnect() const = 0;
  // Ends every carrier. Idempotent.
  virtual void Close() = 0;
};

}  // namespace korvel::core::pools
