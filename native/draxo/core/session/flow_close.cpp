/*
 * Ends a flow in order: it half-closes the write side, then reads and throws away what still
 * arrives until the peer's end of stream, with one deadline set for the whole.
 */
#include <array>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {

asio::awaitable<runtime::Error> Flow::CloseGracefully(time::Duration bound) {
  return closeGracefully(shared_from_this(), bound);
}

asio::awaitable<runtime::Error> Flow::closeGracefully(std::shared_ptr<Flow> f, time::Duration bound) {
  const time::MonoTime deadline = f->s->rt.now() + bound;
  f->setDeadline(deadline);
  runtime::Error failed = co_await closeWrite(f);
  if (failed) {
    f->abort(Normal);  // a no-op when the half-close has already aborted it
    co_return failed;
  }
  std::array<std::byte, 4096> scratch{};
  // The bytes are dropped, but reading them still gives their credit back; otherwise a peer with
  // much left to send could stall before its end.
  for (;;) {
    runtime::IoResult got = co_await readCopy(f, scratch);
    if (!got.error) continue;
    if (runtime::is(got.error, runtime::ErrorKind::endOfStream)) co_return runtime::Error();
    f->abort(Normal);
    co_return got.error;
  }
}

}  // namespace korvel::core::draxo
