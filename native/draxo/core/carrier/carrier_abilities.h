#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

// A carrier that takes one write in parts: the bytes go out as if the parts were joined,
// but straight from where they lie, so a writer need not lay them out in one buffer first.
// The parts stay the caller's until the write answers. Answers what write() would.
class GatherWriter {
 public:
  virtual asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts) = 0;

 protected:
  ~GatherWriter() = default;
};

// A carrier that takes a write in steps (an SSH channel: a packet at a time, as the peer's
// window allows) and counts the bytes taken so far, so that a writer can hand it a large
// write whole and still see the write move.
class WriteProgress {
 public:
  virtual std::uint64_t bytesTaken() const = 0;

 protected:
  ~WriteProgress() = default;
};

// How long an orderly carrier close may take before it is aborted.
inline constexpr auto kGracefulCloseBound = std::chrono::seconds(1);

}  // namespace korvel::core::draxo
