#include <algorithm>

#include "lib/crypto/big_endian.h"

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/chunk.h"

namespace korvel::core::draxo2 {

crypto::Bytes& carrier::encodeOut(crypto::Bytes& out, const outFrame& f) {
  if (f.t == frameType::fChunk || f.t == frameType::fDgram) return append3(out, f.t, f.a, f.b, f.c, f.data.view());
  return appendFrame(out, f.t, f.data.view());
}

std::size_t carrier::encodeHead(std::uint8_t* at, const outFrame& f) {
  const auto payload = static_cast<std::uint32_t>(f.data.size());
  if (f.t == frameType::fChunk || f.t == frameType::fDgram) {
    putHeader(std::span(at, headerSize), f.t, payload + 12);
    crypto::storeBe32(at + headerSize, f.a);
    crypto::storeBe32(at + headerSize + 4, f.b);
    crypto::storeBe32(at + headerSize + 8, f.c);
    return headerSize + 12;
  }
  putHeader(std::span(at, headerSize), f.t, payload);
  return headerSize;
}

asio::awaitable<bool> carrier::writeParts(draxo::GatherWriter& gather, std::span<const std::span<const std::byte>> parts,
                                          std::size_t total) {
  runtime::IoResult r = co_await gather.writeGather(parts);
  if (r.ok() && r.bytes != total) r.error = runtime::Error::make(runtime::ErrorKind::shortWrite);
  if (!r.ok()) {
    s->carrierLost(shared_from_this(), r.error);
    co_return false;
  }
  sentBytes.fetch_add(total, std::memory_order_relaxed);
  co_return true;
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
// copy: while it is in flight anywhere); a frame past its expiry is dropped. A stream that
// takes writes in parts gets each frame's header and fields from a small buffer and its
// payload from where it lies; any other gets the batch laid out in one buffer.
asio::awaitable<void> carrier::writer(std::shared_ptr<carrier> c) {
  // The session outlives the task (the writer reads its clock and reports a failed write).
  const std::shared_ptr<Session> keep = c->s->shared_from_this();
  draxo::GatherWriter* const gather = c->rwc->as<draxo::GatherWriter>();
  crypto::Bytes out;
  out.reserve(gather ? 0 : writeBufferSize);
  crypto::Bytes heads;  // the headers and fields of a gathered batch, one after another
  std::vector<std::size_t> headEnds;
  std::vector<const outFrame*> laid;  // the frames of a gathered batch, in order
  std::vector<std::span<const std::byte>> parts;
  std::vector<outFrame> batch;
  std::vector<std::shared_ptr<chunk>> written;
  for (;;) {
    if (runtime::Error e = co_await c->wake.wait(c->stop)) co_return;
    for (;;) {
      const std::int64_t smallBytes = c->take(batch);
      if (batch.empty()) break;
      out.clear();
      written.clear();
      heads.clear();
      headEnds.clear();
      parts.clear();
      laid.clear();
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
        if (gather) {
          const std::size_t at = heads.size();
          heads.resize(at + headerSize + 12);
          heads.resize(at + encodeHead(heads.data() + at, f));
          headEnds.push_back(heads.size());
          laid.push_back(&f);
        } else {
          encodeOut(out, f);
        }
      }
      // The header spans are taken only once `heads` has stopped growing.
      std::size_t total = heads.size();
      for (std::size_t i = 0, from = 0; i < laid.size(); from = headEnds[i], ++i) {
        parts.push_back(std::as_bytes(std::span(heads).subspan(from, headEnds[i] - from)));
        const crypto::ByteView payload = laid[i]->data.view();
        if (!payload.empty()) parts.push_back(std::as_bytes(payload));
        total += payload.size();
      }
      bool ok = true;
      if (!out.empty() || !parts.empty()) {
        const std::int64_t before = c->s->nowNanos();
        ok = gather ? co_await c->writeParts(*gather, parts, total) : co_await c->write(out);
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
      laid.clear();
      parts.clear();
      batch.clear();  // let go of the payloads and chunks at once
      written.clear();
      if (!ok) co_return;
    }
  }
}

}  // namespace korvel::core::draxo2
