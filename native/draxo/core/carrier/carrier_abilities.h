#pragma once

#include <asio/awaitable.hpp>
#include <memory>

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"

namespace korvel::core::draxo {

// Optional abilities of a session's carrier, reached with Conn::as<>(). A carrier without
// them is simply closed when its session ends.

// A carrier whose end can be orderly (the far side is told and answers) or abrupt.
class CarrierCloser {
 public:
  // Ends the carrier in order; the session bounds it and aborts when it takes too long.
  virtual asio::awaitable<runtime::Error> closeGracefully() = 0;
  // Ends the carrier at once.
  virtual runtime::Error abort() = 0;

 protected:
  ~CarrierCloser() = default;
};

// A carrier that runs over a network connection of its own (an SSH channel over TCP).
class TransportAccess {
 public:
  virtual std::shared_ptr<runtime::Conn> transport() = 0;

 protected:
  ~TransportAccess() = default;
};

// How long an orderly carrier close may take before it is aborted.
inline constexpr auto kGracefulCloseBound = std::chrono::seconds(1);

}  // namespace korvel::core::draxo
