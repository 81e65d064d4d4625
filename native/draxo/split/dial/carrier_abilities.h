#pragma once

// Optional dials a carrier pool may offer beside its plain dial and its ICMP echo dial; the
// split dialer looks for them (dynamic_cast) on every use.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace korvel::core::split {

using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

// A dial that also tells the node the name the flow was asked for.
class RoutedDialer {
 public:
  virtual ~RoutedDialer() = default;
  virtual asio::awaitable<ConnResult> DialRoutedIP(runtime::CancelToken token, std::string network,
                                                   std::string address, std::string domain) = 0;
};

// A dial that sends the flow out through the exit the hint names. Fails with
// "DRAXO exit hint unsupported by this entry" when no carrier can carry a hint.
class HintedDialer {
 public:
  virtual ~HintedDialer() = default;
  virtual asio::awaitable<ConnResult> DialHinted(runtime::CancelToken token, std::string network,
                                                 std::string address, std::string domain, std::string hint) = 0;
};

// An ICMP echo flow that tells the node the name of the pinged address.
class RoutedIcmpDialer {
 public:
  virtual ~RoutedIcmpDialer() = default;
  virtual asio::awaitable<ConnResult> DialRoutedICMP(runtime::CancelToken token, std::string address,
                                                     std::string domain) = 0;
};

// The no-exit-hint error's text.
inline constexpr const char* kExitHintUnsupported = "DRAXO exit hint unsupported by this entry";

}  // namespace korvel::core::split
