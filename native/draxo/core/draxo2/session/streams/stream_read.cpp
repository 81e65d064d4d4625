/*
 * Hands received data to the application, either copied into its buffer or as whole chunks. Both
 * readers loop: under `mu` they take data or find the end, then outside it they queue an
 * acknowledgement or wait for rwake. Buffered data comes before end of stream, and that before an
 * error, so what is ready is delivered first. Taking bytes releases them through hold(), which is
 * what lets the peer be granted more.
 */
#include <algorithm>
#include <cstring>

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

namespace {

// The error of a read whose wait ended with `e`: the session's end gives the session's
// error, a deadline the time-out error.
runtime::Error waitEnd(const Session& s, const runtime::Error& e) {
  // Closure during the wait is reported with the session's own error if it has one, which says
  // more than a plain closed error.
  if (runtime::is(e, runtime::closedError())) {
    auto se = s.Err();
    return se ? se : runtime::closedError();
  }
  return e;
}

}  // namespace

// Needs `mu` held. The bytes are released before readNeedsAck() looks, and readSince restarts when
// it says yes, so the caller must then queue the acknowledgement.
bool stream::readTakenLocked(std::int64_t taken) {
  readyB -= taken;
  if (readyB == 0) readyFrom = {};
  readSince += taken;
  hold(-taken);
  const bool ack = readNeedsAck();
  if (ack) readSince = 0;
  return ack;
}

// The shared pointer passed in lives in the coroutine's frame and keeps the stream alive while the
// read is suspended. The span is not owned, so the caller's buffer must outlast the read.
asio::awaitable<runtime::IoResult> stream::Read(std::span<std::byte> p) { return readCopy(shared_from_this(), p); }

asio::awaitable<runtime::Result<draxo::PayloadBuffer>> stream::ReadChunk() { return readWhole(shared_from_this()); }

asio::awaitable<runtime::IoResult> stream::readCopy(std::shared_ptr<stream> st, std::span<std::byte> p) {
  Session& s = *st->s;
  for (;;) {
    std::size_t n = 0;
    bool ack = false;
    time::MonoTime deadline{};
    {
      std::lock_guard lock(st->mu);
      if (st->readyB > 0) {
        // An empty buffer returns at once and consumes nothing, whether or not data is ready.
        if (p.empty()) co_return runtime::IoResult{};
        while (n < p.size() && !st->ready.empty()) {
          draxo::PayloadBuffer& head = st->ready.front();
          const auto view = head.view().subspan(st->readyOff);
          const std::size_t k = std::min(view.size(), p.size() - n);
          std::memcpy(p.data() + n, view.data(), k);
          n += k;
          // readyOff marks how far the head was read: from a 100-byte head, a 60-byte read leaves
          // it at 60, and the next one takes the other 40 and pops the buffer.
          st->readyOff += k;
          if (st->readyOff == head.size()) {
            st->ready.pop_front();
            st->readyOff = 0;
          }
        }
        ack = st->readTakenLocked(static_cast<std::int64_t>(n));
      } else if (st->eof) {
        st->eofRead = true;
        co_return runtime::IoResult{0, runtime::endOfStreamError()};
      } else if (st->err) {
        co_return runtime::IoResult{0, st->err};
      } else if (p.empty()) {
        co_return runtime::IoResult{};
      } else {
        // Loaded afresh on each turn, so a deadline changed during a wait applies from the next
        // one.
        deadline = st->rdl;
      }
    }
    if (n > 0) {
      st->touch();
      // Queued after `mu` is released, so the session is not entered with the stream's lock held.
      if (ack) s.queueAck(st);
      co_return runtime::IoResult{n, {}};
    }
    if (auto e = co_await waitSignal(s.rt, st->rwake, std::nullopt, s.Done(), deadline)) {
      co_return runtime::IoResult{0, waitEnd(s, e)};
    }
  }
}

asio::awaitable<runtime::Result<draxo::PayloadBuffer>> stream::readWhole(std::shared_ptr<stream> st) {
  Session& s = *st->s;
  for (;;) {
    draxo::PayloadBuffer got;
    bool ack = false;
    time::MonoTime deadline{};
    {
      std::lock_guard lock(st->mu);
      if (st->readyB > 0) {
        got = std::move(st->ready.front());
        st->ready.pop_front();
        if (st->readyOff > 0) {
          // The rest of a buffer a copying read began.
          got = draxo::PayloadBuffer::copyOf(got.view().subspan(st->readyOff));
          st->readyOff = 0;
        }
        ack = st->readTakenLocked(static_cast<std::int64_t>(got.size()));
      } else if (st->eof) {
        st->eofRead = true;
        co_return runtime::endOfStreamError();
      } else if (st->err) {
        co_return st->err;
      } else {
        deadline = st->rdl;
      }
    }
    // deliver() queues no empty buffers, so an empty `got` means that nothing was ready.
    if (!got.empty()) {
      st->touch();
      if (ack) s.queueAck(st);
      co_return got;
    }
    if (auto e = co_await waitSignal(s.rt, st->rwake, std::nullopt, s.Done(), deadline)) co_return waitEnd(s, e);
  }
}

}  // namespace korvel::core::draxo2
