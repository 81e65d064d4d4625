#include <string>

#include "lib/runtime/read_buffer.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

// Reads frames with the bounds of an established carrier and hands each to the session;
// the first read or handling error costs the carrier. The stream is read through a read
// buffer (unless it has one already), so the header and the body of a frame do not each
// cost a read of the stream. A chunk's data is handed on in the body it was read into.
// While the next frame lies whole in the read buffer, the pump's wake-up waits for the
// last of the frames at hand: one wake-up for everything one read brought, never held
// over a read that may wait. Each frame is first counted against the carrier's frame cost
// ceiling; a node past it loses the carrier like any other broken frame.
asio::awaitable<void> carrier::reader(std::shared_ptr<carrier> c) {
  // The session outlives the task: a read that fails after the session has ended still
  // reports to it.
  const std::shared_ptr<Session> keep = c->s->shared_from_this();
  std::array<std::uint8_t, headerSize> hdr{};
  std::shared_ptr<runtime::Conn> conn = runtime::withReadBuffer(c->rwc, readBufferSize);
  const auto* buffer = dynamic_cast<const runtime::ReadBufferConn*>(conn.get());
  for (;;) {
    runtime::Result<readFrameResult> r = co_await readFrame(*conn, hdr, true);
    if (!r) {
      if (std::exchange(c->wakeOwed, false)) c->s->wake();
      c->s->carrierLost(c, r.error());
      co_return;
    }
    readFrameResult& fr = r.value();
    c->markRecv();
    c->recvBytes.fetch_add(fr.body.size() + headerSize, std::memory_order_relaxed);
    const auto ahead = buffer ? buffer->bufferedBytes() : std::span<const std::byte>();
    c->readAhead = frameBuffered(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(ahead.data()), ahead.size()));
    const time::MonoTime now = c->s->now();
    runtime::Error e = c->frameCost.admit(fr.type, fr.body.size(), sessionStats::get(c->s->stats.bytesOut), now);
    if (e) {
      c->s->logf("draxo2: carrier " + std::to_string(c->id) + " closed after " +
                 std::to_string(c->frameCost.frames()) + " frames: " + e.message());
    } else {
      e = c->s->handleFrame(c, fr.type, fr.body, now, &fr.body);
    }
    if (!c->readAhead || e) {
      c->readAhead = false;
      if (std::exchange(c->wakeOwed, false)) c->s->wake();
    }
    if (e) {
      c->s->carrierLost(c, e);
      co_return;
    }
  }
}

}  // namespace korvel::core::draxo2
