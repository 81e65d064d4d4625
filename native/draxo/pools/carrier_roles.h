#pragma once

// The optional dial abilities of a carrier pool, looked up at run time by the split dialer
// and the per-application routes.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace korvel::core::pools {

// Dials that tell the node the domain a destination was named by.
class RoutedDialer {
 public:
  virtual ~RoutedDialer() = default;
  // A TCP or UDP flow to `address` ("host:port") routed by `domain`.
  virtual asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialRoutedIP(runtime::CancelToken token,
                                                                                        std::string network,
                                                                                        std::string address,
                                                                                        std::string domain) = 0;
  // An ICMP echo flow to `peer` routed by `domain`.
  virtual asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialRoutedICMP(runtime::CancelToken token,
                                                                                          std::string peer,
                                                                                          std::string domain) = 0;
};

// Dials that carry an exit hint: the node sends the flow out of the exit it names.
class HintedDialer {
 public:
  virtual ~HintedDialer() = default;
  virtual asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialHinted(runtime::CancelToken token,
                                                                                      std::string network,
                                                                                      std::string address,
                                                                                      std::string domain,
                                                                                      std::string hint) = 0;
};

// A pool that can be told a flow meant for it got through on the other engine of a hybrid
// tunnel: proof that the path works while this pool's own dials fail.
class PeerFallbackNote {
 public:
  virtual ~PeerFallbackNote() = default;
  virtual void notePeerFallbackSuccess() = 0;
};

// A pool that can tell how many of its carriers are ready to carry a flow now (attached),
// beside the carriers it counts up.
class ReadyCounter {
 public:
  virtual ~ReadyCounter() = default;
  virtual std::size_t Ready() const = 0;
};

}  // namespace korvel::core::pools
