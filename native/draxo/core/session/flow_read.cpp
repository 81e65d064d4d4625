/*
 * Takes received payloads out of a flow's queue, either copied into the caller's buffer (readCopy)
 * or handed over as owned storage (readOwned). Both hold the flow's read slot, look at the queue
 * under the session's mutex and wait outside it for a change. The credit of a finished chunk is
 * parked in readPending and released on the next read's pass, so a slow reader holds the sender
 * back.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/select.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

// One reader at a time: the slot of readMu is held for the whole read.
asio::awaitable<void> lockRead(runtime::Chan<char> readMu) {
  if (readMu.trySend('r') == runtime::SendStatus::sent) co_return;
  runtime::Select select;
  select.send(readMu, 'r');
  co_await select.wait();
}

struct ReadHold {
  runtime::Chan<char> readMu;
  ~ReadHold() { (void)readMu.tryRecv(); }
};

}  // namespace

// At most one chunk's charge is pending, because each pass of a read loop calls this before it
// takes from the queue.
void Flow::releaseConsumedLocked() {
  if (readPending == 0) return;
  const std::uint64_t pending = readPending;
  readPending = 0;
  s->releaseLocked(*this, pending);
}

// Callers ask only once the queue is empty, so queued bytes are delivered before an error or the
// end is reported. Errors win over a FIN, and a FIN that counts wins over terminal.
runtime::Error Flow::endOfReadLocked(bool finEnds, bool& atEnd) const {
  if (s->err) return s->err;
  if (err) return err;
  if (finEnds && remoteFIN) {
    atEnd = true;
  } else if (terminal) {
    return runtime::closedError();
  }
  return {};
}

asio::awaitable<runtime::IoResult> Flow::read(std::span<std::byte> buffer) { return readCopy(shared_from_this(), buffer); }

asio::awaitable<runtime::Result<PayloadBuffer>> Flow::ReadChunk() { return readOwned(shared_from_this(), false); }

asio::awaitable<runtime::Result<PayloadBuffer>> Flow::ReadDatagram() { return readOwned(shared_from_this(), true); }

asio::awaitable<runtime::IoResult> Flow::readCopy(std::shared_ptr<Flow> f, std::span<std::byte> buffer) {
  // An empty buffer on a UDP flow still goes on and uses up one datagram.
  if (buffer.empty() && !f->udp) co_return runtime::IoResult{};
  co_await lockRead(f->readMu);
  ReadHold hold{f->readMu};
  Session& s = *f->s;
  for (;;) {
    seenMarks seen;
    time::MonoTime deadline{};
    bool atEnd = false;
    {
      std::lock_guard lock(s.mu);
      f->releaseConsumedLocked();
      if (!f->queue.empty()) {
        chunk& head = f->queue.front();
        const crypto::ByteView rest = head.data.view().subspan(head.offset);
        const std::size_t n = std::min(buffer.size(), rest.size());
        if (n > 0) std::memcpy(buffer.data(), rest.data(), n);
        // A datagram is consumed whole, even when the buffer was shorter.
        const std::size_t consumedBytes = f->udp ? rest.size() : n;
        // With a 100-byte buffer and 300 bytes queued, a datagram moves the offset by 300 and is
        // gone; a TCP chunk moves by 100 and keeps its place and its charge until its last byte is
        // read.
        head.offset += consumedBytes;
        f->queuedBytes -= consumedBytes;
        if (head.offset == head.data.size()) {
          f->readPending = head.charge;
          f->queue.pop_front();
        }
        co_return runtime::IoResult{n, {}};
      }
      if (auto ended = f->endOfReadLocked(true, atEnd)) co_return runtime::IoResult{0, ended};
      seen = f->seenLocked(false);
      deadline = f->readDeadline;
    }
    if (atEnd) {
      f->finish();
      co_return runtime::IoResult{0, runtime::endOfStreamError()};
    }
    if (auto failed = co_await wait(f, seen, deadline)) co_return runtime::IoResult{0, failed};
  }
}

asio::awaitable<runtime::Result<PayloadBuffer>> Flow::readOwned(std::shared_ptr<Flow> f, bool wantUDP) {
  if (f->udp != wantUDP) co_return FeatureUnsupported.err();
  co_await lockRead(f->readMu);
  ReadHold hold{f->readMu};
  Session& s = *f->s;
  for (;;) {
    seenMarks seen;
    time::MonoTime deadline{};
    bool atEnd = false;
    {
      std::lock_guard lock(s.mu);
      f->releaseConsumedLocked();
      if (!f->queue.empty()) {
        chunk head = std::move(f->queue.front());
        f->queue.pop_front();
        // A chunk that readCopy has begun is handed over as a copy of its rest: of 1000 bytes with
        // 600 read, 400 are returned and 400 leave queuedBytes, while the whole charge becomes
        // pending.
        PayloadBuffer bytes = head.offset == 0 ? std::move(head.data)
                                               : PayloadBuffer::copyOf(head.data.view().subspan(head.offset));
        f->queuedBytes -= bytes.size();
        f->readPending = head.charge;
        co_return bytes;
      }
      if (auto ended = f->endOfReadLocked(!f->udp, atEnd)) co_return ended;
      seen = f->seenLocked(false);
      deadline = f->readDeadline;
    }
    if (atEnd) {
      f->finish();
      co_return runtime::endOfStreamError();
    }
    if (auto failed = co_await wait(f, seen, deadline)) co_return failed;
  }
}

}  // namespace korvel::core::draxo
