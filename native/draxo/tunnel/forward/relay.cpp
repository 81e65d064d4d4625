#include "native/draxo/tunnel/forward/relay.h"

#include "lib/netstack/adapters/idle_closer.h"
#include "lib/netstack/adapters/unread_restarter.h"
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
                                    time::Duration writeBound, DatagramHooks hooks) {
  std::vector<std::byte> buffer(65535);
  bool outlived = false;  // a datagram outlived the end of the source's reads
  for (;;) {
    if (hooks.beforeRead && !outlived) {
      hooks.beforeRead();
    } else {
      (void)source->setReadDeadline(rt.now() + idle);
    }
    outlived = false;
    auto r = co_await source->read(buffer);
    if (r.error) {
      // Timed out: the flow ends, unless a datagram of it reached the stack just then. The
      // stack decides that where datagrams arrive; one that came first is relayed here.
      auto* idleCloser = r.error.isTimeout() ? source->as<netstack::IdleCloser>() : nullptr;
      if (idleCloser == nullptr) co_return;
      auto closing = idleCloser->closeIfIdle();
      if (co_await std::move(closing)) co_return;
      outlived = true;
      continue;
    }
    if (hooks.received) hooks.received();
    (void)destination->setWriteDeadline(rt.now() + writeBound);
    const auto datagram = std::span<const std::byte>(buffer).first(r.bytes);
    // The stack may start the datagram on a flow anew.
    const auto handBack = [&] {
      if (auto* restarter = source->as<netstack::UnreadRestarter>()) restarter->closeRestartingUnread(datagram);
    };
    if (hooks.beforeWrite && !hooks.beforeWrite()) {
      handBack();
      co_return;
    }
    auto w = co_await destination->write(datagram);
    if (hooks.afterWrite) hooks.afterWrite();
    if (w.error || w.bytes < r.bytes) {
      // The far side ended under it.
      handBack();
      co_return;
    }
  }
}

void closeDatagramSide(runtime::Conn& side) {
  if (auto* restarter = side.as<netstack::UnreadRestarter>()) {
    restarter->closeRestartingUnread();
    return;
  }
  (void)side.close();
}

}  // namespace korvel::core::tunnel
