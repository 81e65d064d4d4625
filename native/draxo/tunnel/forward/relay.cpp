#include "native/draxo/tunnel/forward/relay.h"

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/error.h"

#include <vector>

namespace korvel::core::tunnel {

asio::awaitable<runtime::Error> copyStream(std::shared_ptr<runtime::Conn> from, std::shared_ptr<runtime::Conn> to,
                                           std::span<std::byte> buffer, std::function<void()> beforeRead) {
  for (;;) {
    if (beforeRead) beforeRead();
    auto r = co_await from->read(buffer);
    if (r.bytes > 0) {
      auto w = co_await to->write(buffer.first(r.bytes));
      if (w.error) co_return w.error;
    }
    if (r.error) {
      if (runtime::is(r.error, runtime::ErrorKind::endOfStream)) co_return runtime::Error();
      co_return r.error;
    }
  }
}

bool halfClose(runtime::Conn& conn) {
  auto* closer = conn.as<runtime::HalfCloser>();
  if (closer == nullptr) return false;
  return !closer->closeWrite();
}

asio::awaitable<void> pumpDatagrams(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> destination,
                                    std::shared_ptr<runtime::Conn> source, time::Duration idle,
                                    time::Duration writeBound) {
  std::vector<std::byte> buffer(65535);
  for (;;) {
    (void)source->setReadDeadline(rt.now() + idle);
    auto r = co_await source->read(buffer);
    if (r.error) co_return;
    (void)destination->setWriteDeadline(rt.now() + writeBound);
    auto w = co_await destination->write(std::span<const std::byte>(buffer).first(r.bytes));
    if (w.error || w.bytes < r.bytes) co_return;
  }
}

}  // namespace korvel::core::tunnel
