/*
 * Carries one continuous byte stream over a succession of carriers. write() only queues blocks,
 * writer() turns them into records, and read() takes records apart, trims acknowledged blocks and
 * hands out new bytes. The three share their state and wake each other through _changed, each
 * taking the generation before looking at the state, so that a change made in between still ends
 * the wait. Acknowledgements are processed only inside read(), so a write() held up by the limit
 * needs a running reader as well as writer().
 */
#include "testing/draxo_node/node/resume_stream.h"

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/protocol_error.h"

#include <algorithm>
#include <cstring>

namespace korvel::testing::draxo_node {

namespace {

using runtime::Error;
using runtime::IoResult;

// Fills from the last byte backwards, giving big-endian: 300 in 4 bytes becomes 0, 0, 1, 44.
void putUint(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    at[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

std::uint64_t getUint(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
  return value;
}

// An empty span returns at once without touching the carrier, as happens for a record that only
// acknowledges.
asio::awaitable<Error> readFull(std::shared_ptr<runtime::Conn> carrier, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::span<std::byte> rest(reinterpret_cast<std::byte*>(into.data() + done), into.size() - done);
    auto got = co_await carrier->read(rest);
    if (!got.ok()) co_return got.error;
    done += got.bytes;
  }
  co_return Error();
}

}  // namespace

ResumeStream::ResumeStream(runtime::CancelToken parent, std::shared_ptr<runtime::Conn> first, std::size_t limit)
    : _carrier(std::move(first)), _epoch(1), _limit(std::max(limit, kResumeChunk)) {
  auto child = parent.withCancel();
  _token = child.token;
  _cancel = child.cancel;
}

runtime::ConnAddress ResumeStream::localAddress() const { return runtime::ConnAddress::named("pipe", "resume"); }
runtime::ConnAddress ResumeStream::remoteAddress() const { return runtime::ConnAddress::named("pipe", "client"); }

void ResumeStream::attach(std::shared_ptr<runtime::Conn> carrier) {
  if (_closed) {
    carrier->close();
    return;
  }
  // The new carrier is in place before the old one closes. A read still pending on the old one
  // then fails into lose(), which finds a different carrier attached and leaves it alone.
  auto previous = std::move(_carrier);
  _carrier = std::move(carrier);
  ++_epoch;
  _changed.notify();
  if (previous) previous->close();
}

void ResumeStream::lose(std::shared_ptr<runtime::Conn> carrier) {
  // By value: the caller may hand in the attached carrier itself, which is reset below.
  if (_carrier == carrier) {
    _carrier.reset();
    _changed.notify();
  }
  carrier->close();
}

// The caller that found the violation gets its reason; later calls see only the closed error.
Error ResumeStream::fail(Error why) {
  close();
  return why;
}

Error ResumeStream::close() {
  if (_closed) return {};
  // Set before the wakeups below, so that a woken coroutine finds the stream closed. Queued bytes
  // are dropped, not flushed, and a second close succeeds without effect.
  _closed = true;
  _pending.clear();
  _bytes = 0;
  auto carrier = std::move(_carrier);
  _changed.notify();
  _cancel();
  if (carrier) return carrier->close();
  return {};
}

asio::awaitable<IoResult> ResumeStream::write(std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const auto seen = _changed.generation();
    if (_closed) co_return IoResult{done, runtime::closedError()};
    if (_bytes >= _limit) {
      auto woke = co_await _changed.waitChange(seen, _token);
      if (!woke) co_return IoResult{done, runtime::closedError()};
      continue;
    }
    // With a limit of 65536, 50000 bytes held and 40000 to write, this takes 15536 and the next
    // round waits for room. Success means the bytes are queued, not that the client has them.
    const std::size_t n = std::min({_limit - _bytes, data.size() - done, kResumeChunk});
    const auto* from = reinterpret_cast<const std::uint8_t*>(data.data() + done);
    _pending.push_back(Block{_sent, std::vector<std::uint8_t>(from, from + n)});
    _sent += n;
    _bytes += n;
    done += n;
    _changed.notify();
  }
  co_return IoResult{done, {}};
}

asio::awaitable<IoResult> ResumeStream::read(std::span<std::byte> buffer) {
  std::vector<std::uint8_t> header(kResumeRecordHeader);
  std::vector<std::uint8_t> payload;
  for (;;) {
    if (buffer.empty()) co_return IoResult{};
    // Looked at before _closed, so bytes already taken from a record are still handed out after a
    // close.
    if (_readAt < _readBuf.size()) {
      const std::size_t n = std::min(buffer.size(), _readBuf.size() - _readAt);
      std::memcpy(buffer.data(), _readBuf.data() + _readAt, n);
      _readAt += n;
      co_return IoResult{n, {}};
    }
    const auto seen = _changed.generation();
    if (_closed) co_return IoResult{0, runtime::closedError()};
    if (!_carrier) {
      auto woke = co_await _changed.waitChange(seen, _token);
      if (!woke) co_return IoResult{0, runtime::closedError()};
      continue;
    }
    // The copy keeps the carrier alive while this coroutine is suspended, when attach() or lose()
    // may let go of the member.
    auto carrier = _carrier;
    const std::uint64_t epoch = _epoch;
    const Error headerRead = co_await readFull(carrier, header);
    if (headerRead) {
      // A broken carrier is not reported to the caller: the loop waits for the next one. A
      // half-read record is simply forgotten, since _received has not moved and the client will
      // send those bytes again.
      lose(carrier);
      continue;
    }
    const std::uint64_t off = getUint(header.data(), 8);
    const std::uint64_t ack = getUint(header.data() + 8, 8);
    const std::uint64_t length = getUint(header.data() + 16, 4);
    if (length > kResumeChunk) co_return IoResult{0, fail(core::draxo::protocolErrorWith("resume record too long"))};
    payload.resize(length);
    const Error payloadRead = co_await readFull(carrier, payload);
    if (payloadRead) {
      lose(carrier);
      continue;
    }
    if (epoch != _epoch || _closed) continue;  // read from a carrier replaced meanwhile
    // An acknowledgement may not pass what was queued, and a payload may overlap received bytes
    // but not leave a gap: with _received at 1000, offsets 400 and 1000 pass and 1001 fails.
    if (ack > _sent || off + length < off || (length > 0 && off > _received)) {
      co_return IoResult{0, fail(core::draxo::protocolErrorWith("resume record out of order"))};
    }
    if (ack > _acked) {
      _acked = ack;
      // With blocks of 100 bytes at 0 and 50 at 100, an acknowledgement of 120 removes the first
      // and cuts 20 from the second, leaving 30 bytes at offset 120.
      while (!_pending.empty()) {
        auto& front = _pending.front();
        const std::uint64_t end = front.off + front.data.size();
        if (end <= ack) {
          _bytes -= front.data.size();
          _pending.pop_front();
          continue;
        }
        if (front.off < ack) {
          const auto cut = static_cast<std::size_t>(ack - front.off);
          front.data.erase(front.data.begin(), front.data.begin() + static_cast<std::ptrdiff_t>(cut));
          front.off = ack;
          _bytes -= cut;
        }
        break;
      }
    }
    if (length > 0 && off + length > _received) {
      // Skips what an earlier carrier already delivered: with _received at 1000, a record of 700
      // bytes at 400 yields only its last 100. Replacing _readBuf loses nothing, as the loop gets
      // here only once it is drained.
      const auto skip = static_cast<std::size_t>(_received - off);
      _readBuf.assign(payload.begin() + static_cast<std::ptrdiff_t>(skip), payload.end());
      _readAt = 0;
      _received = off + length;
    }
    _changed.notify();
  }
}

asio::awaitable<void> ResumeStream::writer(std::shared_ptr<ResumeStream> self) {
  std::vector<std::uint8_t> record(kResumeRecordHeader + kResumeChunk);
  std::uint64_t cursor = 0;
  std::uint64_t lastAck = 0;
  // The stream's own count starts at 1, so the first carrier is also treated as new.
  std::uint64_t epoch = 0;
  bool initialized = false;
  for (;;) {
    const auto seen = _changed.generation();
    if (_closed) break;
    if (!_carrier) {
      auto woke = co_await _changed.waitChange(seen, _token);
      if (!woke) break;
      continue;
    }
    if (epoch != _epoch) {
      // A new carrier: resend everything not acknowledged, and say at once what arrived.
      epoch = _epoch;
      cursor = _acked;
      initialized = false;
    }
    // After a resume the client may acknowledge bytes that have not been sent again yet; those are
    // skipped.
    cursor = std::max(cursor, _acked);
    std::size_t length = 0;
    for (const auto& block : _pending) {
      if (cursor >= block.off && cursor < block.off + block.data.size()) {
        const auto from = static_cast<std::size_t>(cursor - block.off);
        length = block.data.size() - from;
        // Copied because read() may trim or remove the block while the send below is suspended.
        std::memcpy(record.data() + kResumeRecordHeader, block.data.data() + from, length);
        break;
      }
    }
    // A new carrier gets a record even with nothing to send, and so does a changed _received.
    if (length == 0 && initialized && lastAck == _received) {
      auto woke = co_await _changed.waitChange(seen, _token);
      if (!woke) break;
      continue;
    }
    const std::uint64_t ack = _received;
    putUint(record.data(), cursor, 8);
    putUint(record.data() + 8, ack, 8);
    putUint(record.data() + 16, length, 4);
    auto carrier = _carrier;
    const auto bytes = crypto::ByteView(record.data(), kResumeRecordHeader + length);
    const Error wrote = co_await core::draxo::writeAll(*carrier, bytes);
    if (wrote) {
      lose(carrier);
      continue;
    }
    // Replaced during the send: the progress belongs to the old carrier, and the next round starts
    // over from _acked.
    if (epoch != _epoch) continue;
    // The value sent, not the current _received, which may have grown during the send and then
    // calls for another record.
    lastAck = ack;
    cursor += length;
    initialized = true;
  }
  (void)self;
}

}  // namespace korvel::testing::draxo_node
