#include "native/draxo/core/resume/resume.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/resume/resume_record.h"
#include "native/draxo/core/carrier/carrier_close.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {
namespace {

// Ends a carrier at once, answering the close's error where there is one.
runtime::Error abortNow(runtime::Conn& carrier) {
  if (auto* aborter = carrier.as<Aborter>()) {
    aborter->Abort();
    return {};
  }
  return carrier.close();
}

bool endsStream(const runtime::Error& err) {
  const std::optional<Code> code = codeOf(err);
  return code && (*code == SessionUnavailable || *code == PolicyDenied);
}

}  // namespace

resumeStream::resumeStream(runtime::Runtime& runtime, const runtime::CancelToken& parent, std::size_t max,
                           resumeRedial dial)
    : rt(runtime),
      tasks(runtime, parent),
      ctx(tasks.token()),
      redial(std::move(dial)),
      limit(std::max(max, resumeChunk)) {}

resumeStream::~resumeStream() { tasks.cancel(); }

std::shared_ptr<resumeStream> newResumeStream(runtime::Runtime& rt, runtime::CancelToken parent,
                                              std::shared_ptr<runtime::Conn> first, std::size_t limit,
                                              resumeRedial redial) {
  auto s = std::make_shared<resumeStream>(rt, parent, limit, std::move(redial));
  s->attach(std::move(first));
  s->tasks.spawn(resumeStream::writer(s));
  s->tasks.spawn(resumeStream::watchStall(s));
  s->tasks.spawn(resumeStream::closer(s));
  return s;
}

asio::awaitable<runtime::IoResult> resumeStream::write(std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::uint64_t seen = 0;
    bool overflow = false;
    {
      std::lock_guard lock(mu);
      if (closed) co_return runtime::IoResult{done, runtime::closedError()};
      if (bytes < limit) {
        const std::size_t n = std::min({limit - bytes, data.size() - done, resumeChunk});
        if (sent > std::numeric_limits<std::uint64_t>::max() - n) {
          overflow = true;
        } else {
          if (bytes == 0) lastWrite = rt.now();
          resumeBlock block{sent, std::vector<std::byte>(data.begin() + done, data.begin() + done + n)};
          pending.push_back(std::move(block));
          sent += n;
          bytes += n;
          done += n;
          wake();
          continue;
        }
      }
      seen = changed.generation();
    }
    if (overflow) {
      // The 64-bit stream offset would overflow: the stream cannot go on.
      close();
      co_return runtime::IoResult{done, ErrProtocol()};
    }
    auto waiting = changed.waitChange(seen);
    (void)co_await std::move(waiting);
  }
  co_return runtime::IoResult{done, {}};
}

asio::awaitable<void> resumeStream::writer(std::shared_ptr<resumeStream> s) {
  std::vector<std::uint8_t> record(resumeHeaderSize + resumeChunk);
  std::uint64_t cursor = 0, lastAck = 0, seenEpoch = 0;
  bool initialized = false;
  for (;;) {
    std::shared_ptr<runtime::Conn> carrier;
    std::size_t length = 0;
    std::uint64_t ack = 0;
    std::uint64_t seen = 0;
    std::optional<time::MonoTime> until;
    {
      std::lock_guard lock(s->mu);
      if (s->closed) co_return;
      seen = s->changed.generation();
      if (s->c) {
        if (s->epoch != seenEpoch) {
          seenEpoch = s->epoch;
          cursor = s->acked;
          initialized = false;
        }
        cursor = std::max(cursor, s->acked);
        const resumeBlock* block = nullptr;
        for (const resumeBlock& b : s->pending) {
          if (cursor >= b.off && cursor < b.off + b.data.size()) {
            block = &b;
            break;
          }
        }
        if (block != nullptr) length = static_cast<std::size_t>(block->off + block->data.size() - cursor);
        const time::MonoTime now = s->rt.now();
        bool send = true;
        if (length == 0 && initialized) {
          if (lastAck == s->received) {
            send = false;
          } else if (s->received - lastAck < s->limit / 4 && s->ackSent != time::MonoTime{} &&
                     now - s->ackSent < resumeAckDelay) {
            send = false;
            until = s->ackSent + resumeAckDelay;
          }
        }
        if (send) {
          s->ackSent = now;
          ack = s->received;
          carrier = s->c;
          const auto header = encodeResumeHeader({cursor, ack, static_cast<std::uint32_t>(length)});
          std::memcpy(record.data(), header.data(), header.size());
          if (length > 0) {
            std::memcpy(record.data() + resumeHeaderSize, block->data.data() + (cursor - block->off), length);
          }
        }
      }
    }
    if (!carrier) {
      if (until) {
        auto waiting = s->changed.waitChangeUntil(seen, s->rt, *until, s->ctx);
        runtime::Result<std::uint64_t> changed = co_await std::move(waiting);
        if (!changed && changed.error().isTimeout()) {
          // The delay ran out: the next pass sends the acknowledgement at once.
          std::lock_guard lock(s->mu);
          s->ackSent = time::MonoTime{};
        }
      } else {
        auto waiting = s->changed.waitChange(seen, s->ctx);
        (void)co_await std::move(waiting);
      }
      if (s->ctx.isDone()) co_return;
      continue;
    }
    auto writing = writeAll(*carrier, crypto::ByteView(record.data(), resumeHeaderSize + length));
    runtime::Error failed = co_await std::move(writing);
    if (failed) {
      s->lose(carrier);
      continue;
    }
    lastAck = ack;
    cursor += length;
    initialized = true;
  }
}

asio::awaitable<runtime::IoResult> resumeStream::read(std::span<std::byte> buffer) {
  if (buffer.empty()) co_return runtime::IoResult{};
  for (;;) {
    if (readLen > 0) {
      const std::size_t n = std::min(buffer.size(), readLen);
      std::memcpy(buffer.data(), frameBuf.data() + readAt, n);
      readAt += n;
      readLen -= n;
      co_return runtime::IoResult{n, {}};
    }
    std::shared_ptr<runtime::Conn> carrier;
    std::uint64_t carrierEpoch = 0;
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(mu);
      if (closed) co_return runtime::IoResult{0, runtime::closedError()};
      carrier = c;
      carrierEpoch = epoch;
      seen = changed.generation();
    }
    if (!carrier) {
      auto waiting = changed.waitChange(seen);
      (void)co_await std::move(waiting);
      continue;
    }
    std::array<std::uint8_t, resumeHeaderSize> head{};
    auto reading = readFull(*carrier, head);
    if (runtime::Error failed = co_await std::move(reading)) {
      lose(carrier);
      continue;
    }
    const resumeRecordHeader header = decodeResumeHeader(head);
    if (header.length > resumeChunk) co_return runtime::IoResult{0, violate()};
    if (frameBuf.empty()) frameBuf.resize(resumeChunk);
    auto payload = std::span(reinterpret_cast<std::uint8_t*>(frameBuf.data()), header.length);
    auto readingPayload = readFull(*carrier, payload);
    if (runtime::Error failed = co_await std::move(readingPayload)) {
      lose(carrier);
      continue;
    }

    bool broken = false;
    {
      std::lock_guard lock(mu);
      if (closed) co_return runtime::IoResult{0, runtime::closedError()};
      if (epoch != carrierEpoch) continue;  // read from a carrier replaced meanwhile
      lastInput = rt.now();
      const std::uint64_t end = header.offset + header.length;
      if (header.ack > sent || end < header.offset || (header.length > 0 && header.offset > received)) {
        broken = true;
      } else {
        if (header.ack > acked) {
          acked = header.ack;
          while (!pending.empty()) {
            resumeBlock& front = pending.front();
            const std::uint64_t frontEnd = front.off + front.data.size();
            if (frontEnd <= acked) {
              bytes -= front.data.size();
              pending.pop_front();
              continue;
            }
            if (front.off < acked) {
              const std::size_t cut = static_cast<std::size_t>(acked - front.off);
              front.data.erase(front.data.begin(), front.data.begin() + cut);
              front.off = acked;
              bytes -= cut;
            }
            break;
          }
        }
        if (header.length > 0 && end > received) {
          const std::size_t skip = static_cast<std::size_t>(received - header.offset);
          readAt = skip;
          readLen = header.length - skip;
          received = end;
        }
        wake();
      }
    }
    if (broken) co_return runtime::IoResult{0, violate()};
  }
}

runtime::Error resumeStream::violate() {
  close();
  return ErrProtocol();
}

void resumeStream::lose(const std::shared_ptr<runtime::Conn>& carrier) {
  bool start = false;
  {
    std::lock_guard lock(mu);
    if (closed || c != carrier) return;
    c.reset();
    wake();
    if (!reconnecting) {
      reconnecting = true;
      start = true;
    }
  }
  abortNow(*carrier);
  if (start) tasks.spawn(reconnect(shared_from_this()));
}

asio::awaitable<void> resumeStream::reconnect(std::shared_ptr<resumeStream> s) {
  time::Duration delay = resumeBackoffFirst;
  while (!s->ctx.isDone()) {
    auto dialing = s->redial(s->ctx);
    runtime::Result<std::shared_ptr<runtime::Conn>> carrier = co_await std::move(dialing);
    if (carrier) {
      s->attach(std::move(*carrier));
      co_return;
    }
    if (endsStream(carrier.error())) {
      s->close();
      co_return;
    }
    auto waiting = runtime::sleepFor(s->rt, delay, s->ctx);
    if (runtime::Error ended = co_await std::move(waiting)) co_return;
    delay = std::min<time::Duration>(delay * 2, resumeBackoffMax);
  }
}

void resumeStream::attach(std::shared_ptr<runtime::Conn> carrier) {
  std::shared_ptr<runtime::Conn> previous;
  {
    std::lock_guard lock(mu);
    if (!closed) {
      previous = std::exchange(c, carrier);
      reconnecting = false;
      ++epoch;
      lastInput = rt.now();
      lastWrite = time::MonoTime{};
      local = carrier->localAddress();
      remote = carrier->remoteAddress();
      wake();
      carrier.reset();
    }
  }
  if (carrier) {
    carrier->close();
    return;
  }
  if (previous) abortNow(*previous);
}

asio::awaitable<void> resumeStream::watchStall(std::shared_ptr<resumeStream> s) {
  for (;;) {
    auto waiting = runtime::sleepFor(s->rt, resumeStallCheck, s->ctx);
    if (runtime::Error ended = co_await std::move(waiting)) co_return;
    std::shared_ptr<runtime::Conn> stalled;
    {
      std::lock_guard lock(s->mu);
      const time::MonoTime now = s->rt.now();
      const bool quiet = now - s->lastInput > resumeStallThreshold;
      const bool noFreshWrite = s->lastWrite == time::MonoTime{} || now - s->lastWrite > resumeStallThreshold;
      if (s->c && s->bytes > 0 && quiet && noFreshWrite) stalled = s->c;
    }
    if (stalled) s->lose(stalled);
  }
}

asio::awaitable<void> resumeStream::closer(std::shared_ptr<resumeStream> s) {
  co_await s->ctx.done();
  s->close();
}

runtime::Error resumeStream::close() {
  std::shared_ptr<runtime::Conn> carrier;
  {
    std::lock_guard lock(mu);
    if (closed) return {};
    closed = true;
    carrier = std::move(c);
    c.reset();
    pending.clear();
    bytes = 0;
    wake();
  }
  tasks.cancel();
  if (carrier) return abortNow(*carrier);
  return {};
}

std::shared_ptr<runtime::Conn> resumeStream::attached() const {
  std::lock_guard lock(mu);
  return c;
}

bool resumeStream::carrierAttached() const {
  std::lock_guard lock(mu);
  return c != nullptr && !closed;
}

void resumeStream::recoverCarrier() {
  std::shared_ptr<runtime::Conn> carrier = attached();
  if (carrier) lose(carrier);
}

resumeStream::Counters resumeStream::counters() const {
  std::lock_guard lock(mu);
  return Counters{sent, acked, received, epoch, bytes};
}

runtime::ConnAddress resumeStream::localAddress() const {
  std::lock_guard lock(mu);
  return local;
}

runtime::ConnAddress resumeStream::remoteAddress() const {
  std::lock_guard lock(mu);
  return remote;
}

}  // namespace korvel::core::draxo
