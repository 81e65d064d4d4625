#include <algorithm>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/chunk.h"

namespace korvel::core::draxo2 {

crypto::Bytes& carrier::encodeOut(crypto::Bytes& out, const outFrame& f) {
  if (f.t == frameType::fChunk || f.t == frameType::fDgram) return append3(out, f.t, f.a, f.b, f.c, f.data.view());
  return appendFrame(out, f.t, f.data.view());
}

asio::awaitable<bool> carrier::write(crypto::ByteView buf) {
  runtime::IoResult r = co_await rwc->write(std::as_bytes(buf));
  if (!r.ok()) {
    s->carrierLost(shared_from_this(), r.error);
    co_return false;
  }
  sentBytes.fetch_add(buf.size(), std::memory_order_relaxed);
  co_return true;
}

// The writer drains the queue in batches of about writeBatch bytes, one write per batch.
// A chunk frame is written only while its chunk is still meant for this carrier (a hedge
// copy: while it is in flight anywhere); a frame past its expiry is dropped.
asio::awaitable<void> carrier::writer(std::shared_ptr<carrier> c) {
  // The session outlives the task (the writer reads its clock and reports a failed write).
  const std::shared_ptr<Session> keep = c->s->shared_from_this();
  crypto::Bytes out;
  out.reserve(writeBufferSize);
  std::vector<outFrame> batch;
  std::vector<std::shared_ptr<chunk>> written;
  for (;;) {
    if (runtime::Error e = co_await c->wake.wait(c->stop)) co_return;
    for (;;) {
      const std::int64_t smallBytes = c->take(batch);
      if (batch.empty()) break;
      out.clear();
      written.clear();
      const time::MonoTime now = c->s->now();
      for (const outFrame& f : batch) {
        if (f.expires != time::MonoTime{} && now > f.expires) {
          c->expired.fetch_add(1, std::memory_order_relaxed);
          continue;
        }
        if (f.ch) {
          carrier* on = f.ch->on.load(std::memory_order_acquire);
          if (on == nullptr) continue;               // settled or taken back
          if (!f.hedge && on != c.get()) continue;  // sent again on another carrier
          if (!f.hedge) written.push_back(f.ch);
        }
        encodeOut(out, f);
      }
      bool ok = true;
      if (!out.empty()) {
        const std::int64_t before = c->s->nowNanos();
        ok = co_await c->write(out);
        const std::int64_t after = c->s->nowNanos();
        for (const auto& ch : written) {
          if (ch->on.load(std::memory_order_acquire) != c.get()) continue;
          ch->wstart.store(before, std::memory_order_release);
          ch->wrote.store(after, std::memory_order_release);
        }
      }
      {
        std::lock_guard lock(c->qmu);
        c->qSmall = std::max<std::int64_t>(0, c->qSmall - smallBytes);
        c->inWrite.store(0, std::memory_order_relaxed);
      }
      batch.clear();  // let go of the payloads and chunks at once
      written.clear();
      if (!ok) co_return;
    }
  }
}

}  // namespace korvel::core::draxo2
