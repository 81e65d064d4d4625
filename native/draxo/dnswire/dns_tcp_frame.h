#pragma once

// DNS over TCP framing (RFC 1035): a two-byte big-endian length, 12 to 65,535, before each
// message. The reader's deadline tells the idle wait between frames from the wait inside
// one: it may sit idle for `idleTimeout`, but once the first byte of a frame is in, the
// rest must come within `partialTimeout` and never after the idle deadline already set.
//
//   dnsTCPReadState state(clock);
//   std::vector<std::byte> storage(kDnsTcpFrameStorageBytes);
//   auto message = co_await state.readFrame(conn, storage, 30s, 5s);
//   // a writer, right before it sends a query on the same connection:
//   state.refreshIdle(conn, 30s);

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <mutex>
#include <span>

namespace korvel::core::dnswire {

inline constexpr std::size_t kDnsTcpMinFrameBytes = 12;
inline constexpr std::size_t kDnsTcpMaxFrameBytes = 65535;
inline constexpr std::size_t kDnsTcpLengthBytes = 2;
inline constexpr std::size_t kDnsTcpFrameStorageBytes = kDnsTcpLengthBytes + kDnsTcpMaxFrameBytes;

// Writes the length and then the body, each until all of it is written. A body outside
// 12..65,535 bytes fails with "invalid DNS frame length" before anything is written; a
// write error comes back unchanged.
asio::awaitable<runtime::Error> writeDNSTCPFrame(runtime::Conn& conn, std::span<const std::byte> body);

// The reading state of one DNS over TCP connection, shared by the task that reads it and
// the tasks that write queries to it. Reads and deadline changes go through `mu`; the lock
// is never held across a wait.
class dnsTCPReadState {
 public:
  explicit dnsTCPReadState(time::Clock& clock) : _clock(clock) {}

  // One frame's message, read into `storage` after its two length bytes (so the storage's
  // first size+2 bytes are the whole frame). The span stays valid until the storage is read
  // into again. Storage shorter than kDnsTcpFrameStorageBytes fails with "DNS frame
  // storage too small"; a length below 12 with "invalid DNS frame length"; read errors,
  // time-outs included, come back unchanged.
  asio::awaitable<runtime::Result<std::span<std::byte>>> readFrame(runtime::Conn& conn,
                                                                  std::span<std::byte> storage,
                                                                  time::Duration idleTimeout,
                                                                  time::Duration partialTimeout);

  // While the reader waits for the first byte of a frame, moves its deadline to now plus
  // `timeout`; inside a frame, or when nothing reads, changes nothing.
  runtime::Error refreshIdle(runtime::Conn& conn, time::Duration timeout);

 private:
  asio::awaitable<runtime::Result<std::span<std::byte>>> readFrameSteps(runtime::Conn& conn,
                                                                        std::span<std::byte> storage,
                                                                        time::Duration idleTimeout,
                                                                        time::Duration partialTimeout);
  runtime::Error startWaiting(runtime::Conn& conn, time::Duration idleTimeout);
  runtime::Error frameBegun(runtime::Conn& conn, time::Duration partialTimeout);
  void stopWaiting();

  time::Clock& _clock;
  std::mutex mu;
  bool waitingFirstByte = false;
  time::MonoTime deadline{};
};

}  // namespace korvel::core::dnswire
