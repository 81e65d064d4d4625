#pragma once

#include "lib/runtime/conn.h"

#include <memory>
#include <utility>

namespace korvel::runtime {

// A connection that wraps another, to count bytes, note the first byte heard, mark stalls
// and the like. Everything goes to the wrapped connection; a subclass overrides what it
// adds. Capabilities the subclass does not offer itself (ownCapability) are the wrapped
// connection's, so a half-close or the raw socket stays reachable through any number of
// wrappers. A subclass that counts or watches reads must offer ChunkReader, DatagramReader
// and ReadyReader itself when the wrapped connection has them, or those reads bypass it.
class ConnWrapper : public Conn {
 public:
  explicit ConnWrapper(std::shared_ptr<Conn> inner) : _inner(std::move(inner)) {}

  asio::awaitable<IoResult> read(std::span<std::byte> buffer) override {
    return _inner->read(buffer);
  }
  asio::awaitable<IoResult> write(std::span<const std::byte> data) override {
    return _inner->write(data);
  }
  Error close() override { return _inner->close(); }
  ConnAddress localAddress() const override { return _inner->localAddress(); }
  ConnAddress remoteAddress() const override { return _inner->remoteAddress(); }
  Error setReadDeadline(time::MonoTime at) override { return _inner->setReadDeadline(at); }
  Error setWriteDeadline(time::MonoTime at) override { return _inner->setWriteDeadline(at); }

  void* findCapability(const std::type_info& type) final {
    if (void* own = ownCapability(type)) return own;
    return _inner->findCapability(type);
  }

  const std::shared_ptr<Conn>& inner() const { return _inner; }

 protected:
  // What the subclass offers itself: detail::offerCapability<...>(this, type).
  virtual void* ownCapability(const std::type_info& type) {
    (void)type;
    return nullptr;
  }

 private:
  std::shared_ptr<Conn> _inner;
};

}  // namespace korvel::runtime
