#pragma once

#include "lib/runtime/error.h"
#include "lib/runtime/io_result.h"
#include "lib/runtime/result.h"
#include "lib/runtime/socket_control.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <span>
#include <typeinfo>
#include <vector>

namespace korvel::runtime {

// Optional abilities of a connection, reached with Conn::as<Capability>(). A wrapper
// passes the wrapped connection's capabilities through unless it offers its own.

// Half-close: ends the sending direction (the peer reads end of stream once it has read
// what was sent); reading goes on.
class HalfCloser {
 public:
  virtual Error closeWrite() = 0;

 protected:
  ~HalfCloser() = default;
};

// A carrier connection that can be told its path went silent, so that whoever made it
// avoids that path for a while.
class StallMarker {
 public:
  virtual void markStalled() = 0;

 protected:
  ~StallMarker() = default;
};

// Access to the operating system's socket under a connection. The callback runs while the
// socket is kept open; a closed connection answers the closed error without calling it.
class RawSocketAccess {
 public:
  virtual Error controlSocket(const std::function<void(SocketControl&)>& fn) = 0;

 protected:
  ~RawSocketAccess() = default;
};

// Owned reads: a whole received buffer handed over at once (at least one byte), for
// forwarders that would otherwise copy it.
class ChunkReader {
 public:
  virtual asio::awaitable<Result<std::vector<std::byte>>> readChunk() = 0;

 protected:
  ~ChunkReader() = default;
};

// A read that does not wait, made from any thread: what the connection holds right now
// (no byte and no error when it holds nothing; the end of a stream is the end-of-stream
// error, as read() answers it). Only while no read() of the connection waits, or the two
// would take each other's bytes: for a reader that takes bulk data off its own thread.
class ReadyReader {
 public:
  virtual IoResult readReady(std::span<std::byte> buffer) = 0;

 protected:
  ~ReadyReader() = default;
};

// Whole-datagram reads: one received datagram, never cut to a caller's buffer.
class DatagramReader {
 public:
  virtual asio::awaitable<Result<std::vector<std::byte>>> readDatagram() = 0;

 protected:
  ~DatagramReader() = default;
};

// How many reads and writes wait inside a connection right now, parked until data, room in
// the buffers, a deadline or a close arrives. For tests and diagnostics that must know an
// operation has parked before they act on the connection from another thread.
struct WaitingOperations {
  int reads = 0;
  int writes = 0;
};

class WaitObserver {
 public:
  virtual WaitingOperations waitingOperations() = 0;

 protected:
  ~WaitObserver() = default;
};

namespace detail {

// The capability lookup of one object: `self` as the first of Capabilities that matches
// `type`, or nullptr.
template <class... Capabilities, class Self>
void* offerCapability(Self* self, const std::type_info& type) {
  void* found = nullptr;
  ((found == nullptr && type == typeid(Capabilities)
        ? (found = static_cast<void*>(static_cast<Capabilities*>(self)), true)
        : false),
   ...);
  return found;
}

}  // namespace detail

}  // namespace korvel::runtime
