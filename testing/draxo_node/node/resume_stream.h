#pragma once

// The node's end of a resumable session stream: the session's frames travel in records
// that carry their stream offset and the acknowledgement of what arrived, every byte sent
// is kept until the client acknowledges it, and a lost carrier is replaced by the next
// channel that resumes the session, both sides sending again what the other has not
// acknowledged.

#include "lib/runtime/broadcast.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace korvel::testing::draxo_node {

// The record: offset of the first payload byte (8 bytes), the sender's received count
// (8 bytes), payload length (4 bytes, at most kResumeChunk), all big-endian; then payload.
inline constexpr std::size_t kResumeRecordHeader = 20;
inline constexpr std::size_t kResumeChunk = 32768;

// Reads and writes of the session run over it as over any connection. State is touched
// only on the runtime's one thread (the session's), like the session's own.
class ResumeStream final : public runtime::Conn {
 public:
  // `limit`: the most unacknowledged bytes writes may hold (raised to kResumeChunk).
  ResumeStream(runtime::CancelToken parent, std::shared_ptr<runtime::Conn> first, std::size_t limit);

  // The task that sends records; runs until the stream closes.
  asio::awaitable<void> writer(std::shared_ptr<ResumeStream> self);
  // Makes `carrier` the one the stream runs over; the previous one is closed.
  void attach(std::shared_ptr<runtime::Conn> carrier);
  bool attached() const { return _carrier != nullptr; }
  // Closes the carrier as if it had broken; the stream waits for the next one.
  void dropCarrier() {
    if (_carrier) lose(_carrier);
  }

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  runtime::Error close() override;
  runtime::ConnAddress localAddress() const override;
  runtime::ConnAddress remoteAddress() const override;
  runtime::Error setReadDeadline(time::MonoTime) override { return {}; }
  runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }

 private:
  struct Block {
    std::uint64_t off = 0;
    std::vector<std::uint8_t> data;
  };
  void lose(std::shared_ptr<runtime::Conn> carrier);
  runtime::Error fail(runtime::Error why);

  runtime::CancelToken _token;
  runtime::CancelFunc _cancel;
  runtime::Broadcast _changed;
  std::shared_ptr<runtime::Conn> _carrier;
  std::uint64_t _epoch = 0;
  bool _closed = false;
  std::uint64_t _sent = 0;
  std::uint64_t _acked = 0;
  std::uint64_t _received = 0;
  std::deque<Block> _pending;
  std::size_t _bytes = 0;
  std::size_t _limit = 0;
  std::vector<std::uint8_t> _readBuf;
  std::size_t _readAt = 0;
};

}  // namespace korvel::testing::draxo_node
