#pragma once

// The destinations the namespace's applications address are documentation addresses
// (every route of the namespace goes into the tunnel); the one real destination is on
// loopback of the benchmark's own namespace. The mapped dialer rewrites the one host to
// the other and dials through the dialer it wraps.

#include "lib/runtime/dialer.h"

#include <memory>
#include <string>

namespace korvel::core::bench {

// The address the applications inside the namespace connect to.
inline constexpr const char* kRemoteHost = "198.18.0.1";

class MappedDialer final : public runtime::Dialer {
 public:
  MappedDialer(std::shared_ptr<runtime::Dialer> inner, std::string from, std::string to)
      : _inner(std::move(inner)), _from(std::move(from) + ":"), _to(std::move(to) + ":") {}

  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token, std::string network,
                                                                        std::string address) override;

 private:
  std::shared_ptr<runtime::Dialer> _inner;
  const std::string _from;
  const std::string _to;
};

}  // namespace korvel::core::bench
