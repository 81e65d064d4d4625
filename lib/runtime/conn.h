#pragma once

#include "lib/runtime/conn_address.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/error.h"
#include "lib/runtime/io_result.h"
#include "lib/time/clock.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <span>
#include <typeinfo>

namespace korvel::runtime {

// A stream connection. Reads and writes are coroutines; one read and one write may run at
// once, from different threads. close(), closeWrite() and the deadline setters may be
// called from any thread at any time, also while a read and a write are waiting.
// Connections are shared objects (std::shared_ptr); whoever starts an operation keeps the
// connection alive until the operation has returned.
class Conn {
 public:
  virtual ~Conn() = default;

  virtual asio::awaitable<IoResult> read(std::span<std::byte> buffer) = 0;
  virtual asio::awaitable<IoResult> write(std::span<const std::byte> data) = 0;
  // Ends the connection both ways: pending and later reads and writes fail with the closed
  // error. A second close answers the closed error too.
  virtual Error close() = 0;

  virtual ConnAddress localAddress() const = 0;
  virtual ConnAddress remoteAddress() const = 0;

  // Deadlines are absolute instants on the connection's clock; zero clears. A change
  // reaches an operation already waiting: a later deadline keeps it waiting, one already
  // past wakes it with the deadline error (an I/O time-out). Once passed, every new
  // operation of that direction fails at once until the deadline is moved or cleared.
  virtual Error setReadDeadline(time::MonoTime at) = 0;
  virtual Error setWriteDeadline(time::MonoTime at) = 0;
  Error setDeadline(time::MonoTime at) {
    if (auto e = setReadDeadline(at)) return e;
    return setWriteDeadline(at);
  }

  // An optional capability (HalfCloser, StallMarker, RawSocketAccess, ChunkReader,
  // DatagramReader, WaitObserver, or any other interface), or nullptr when the connection
  // lacks it.
  template <class Capability>
  Capability* as() {
    return static_cast<Capability*>(findCapability(typeid(Capability)));
  }

  // The lookup behind as<>(): the object offering `type`, cast to that type and then to
  // void*. Implementations answer with detail::offerCapability<...>(this, type).
  virtual void* findCapability(const std::type_info& type) {
    (void)type;
    return nullptr;
  }
};

}  // namespace korvel::runtime
