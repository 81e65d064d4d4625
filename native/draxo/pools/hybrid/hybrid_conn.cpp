#include "native/draxo/pools/hybrid/hybrid_conn.h"

#include "lib/runtime/conn_errors.h"
#include "native/draxo/pools/policy/classifier_ops.h"
#include "native/draxo/pools/policy/hybrid_slow_path.h"

#include <algorithm>

namespace korvel::core::pools {

hybridConn::hybridConn(std::shared_ptr<runtime::Conn> inner, const time::Clock& clock,
                       std::shared_ptr<hybridClassifierOps> classify, std::uint64_t id,
                       std::shared_ptr<hybridSlowPath> path, time::MonoTime opened,
                       std::shared_ptr<std::atomic<std::uint64_t>> total)
    : ConnWrapper(std::move(inner)),
      _clock(clock),
      _classify(std::move(classify)),
      _id(id),
      _path(std::move(path)),
      _opened(opened),
      _total(std::move(total)) {}

void hybridConn::delivered(std::int64_t bytes, time::MonoTime now) {
  if (bytes <= 0) return;
  const auto count = static_cast<std::uint64_t>(bytes);
  _rx.fetch_add(count);
  if (_total) _total->fetch_add(count);
  if (_path) _path->add(count, now);
  if (_firstByte.load() == 0) {
    const std::int64_t since = std::max<std::int64_t>((now - _opened).count(), 1);
    std::int64_t unset = 0;
    _firstByte.compare_exchange_strong(unset, since);
  }
}

void hybridConn::received(std::size_t count) {
  const time::MonoTime now = _clock.now();
  delivered(static_cast<std::int64_t>(count), now);
  if (_classify) _classify->Bytes(_id, 0, count, now);
}

asio::awaitable<runtime::IoResult> hybridConn::read(std::span<std::byte> buffer) {
  runtime::IoResult result = co_await inner()->read(buffer);
  received(result.bytes);
  co_return result;
}

asio::awaitable<runtime::IoResult> hybridConn::write(std::span<const std::byte> data) {
  runtime::IoResult result = co_await inner()->write(data);
  if (_classify) _classify->Bytes(_id, result.bytes, 0, _clock.now());
  co_return result;
}

asio::awaitable<runtime::Result<std::vector<std::byte>>> hybridConn::readChunk() {
  // Hold the engine connection across the read: the caller holds only this wrapper.
  const std::shared_ptr<runtime::Conn> conn = inner();
  runtime::Result<std::vector<std::byte>> chunk = runtime::Error();
  if (auto* owned = conn->as<runtime::ChunkReader>()) {
    chunk = co_await owned->readChunk();
  } else {
    std::vector<std::byte> buffer(hybridChunkSize);
    const runtime::IoResult result = co_await conn->read(buffer);
    buffer.resize(result.bytes);
    if (result.error) {
      chunk = result.error;
    } else {
      chunk = std::move(buffer);
    }
  }
  received(chunk ? chunk->size() : 0);
  co_return chunk;
}

runtime::Error hybridConn::closeWrite() {
  if (auto* half = inner()->as<runtime::HalfCloser>()) return half->closeWrite();
  return runtime::closedPipeError();
}

runtime::Error hybridConn::close() {
  runtime::Error err = inner()->close();
  if (!_closed.exchange(true) && _classify) _classify->Close(_id, _clock.now());
  return err;
}

void* hybridConn::ownCapability(const std::type_info& type) {
  return runtime::detail::offerCapability<runtime::HalfCloser, runtime::ChunkReader>(this, type);
}

}  // namespace korvel::core::pools
