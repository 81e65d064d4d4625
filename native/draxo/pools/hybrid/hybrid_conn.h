#pragma once

// One classified flow of the hybrid pool: the engine's connection, with every byte it
// receives told to the classifier, the pool's slow-path meter and its delivered counter,
// and its close told to the classifier once. The mode policy groups these flows and reads
// what they received, whether they closed and how long their first byte took.

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/time/clock.h"
#include "native/draxo/pools/policy/policy_flow.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel::core::pools {

class hybridClassifierOps;
class hybridSlowPath;

// Reads without an owned-chunk source use a buffer of this size.
inline constexpr std::size_t hybridChunkSize = 16384;

class hybridConn final : public runtime::ConnWrapper,
                         public runtime::HalfCloser,
                         public runtime::ChunkReader,
                         public policyFlow {
 public:
  // `classify` hears of bytes and the close under flow number `id`; `path` (may be none)
  // and `total` (may be none) of received bytes; `opened` is when the dial began, on
  // `clock`, which outlives the connection.
  hybridConn(std::shared_ptr<runtime::Conn> inner, const time::Clock& clock,
             std::shared_ptr<hybridClassifierOps> classify, std::uint64_t id, std::shared_ptr<hybridSlowPath> path,
             time::MonoTime opened, std::shared_ptr<std::atomic<std::uint64_t>> total);

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override;
  // The engine's own chunk when it hands them out, else a read into a fresh buffer.
  asio::awaitable<runtime::Result<std::vector<std::byte>>> readChunk() override;
  // The engine connection's half-close; the closed-pipe error when it has none.
  runtime::Error closeWrite() override;
  // Closes the engine connection and tells the classifier, once.
  runtime::Error close() override;

  // Counts `bytes` received at `now`: rx, the pool's total, the slow-path meter, and the
  // first byte's time.
  void delivered(std::int64_t bytes, time::MonoTime now);

  std::uint64_t id() const { return _id; }
  std::uint64_t rx() const override { return _rx.load(); }
  bool closed() const override { return _closed.load(); }
  time::Duration firstByte() const override { return time::Duration(_firstByte.load()); }
  time::MonoTime opened() const override { return _opened; }

 protected:
  void* ownCapability(const std::type_info& type) override;

 private:
  // Tells the classifier and the counters of a read that gave `count` bytes.
  void received(std::size_t count);

  const time::Clock& _clock;
  const std::shared_ptr<hybridClassifierOps> _classify;
  const std::uint64_t _id;
  const std::shared_ptr<hybridSlowPath> _path;
  const time::MonoTime _opened;
  const std::shared_ptr<std::atomic<std::uint64_t>> _total;
  std::atomic<std::uint64_t> _rx{0};
  std::atomic<std::int64_t> _firstByte{0};  // nanoseconds; 0 until the first byte
  std::atomic<bool> _closed{false};
};

}  // namespace korvel::core::pools
