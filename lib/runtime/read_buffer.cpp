#include "lib/runtime/read_buffer.h"

#include <algorithm>
#include <cstring>

namespace korvel::runtime {

ReadBufferConn::ReadBufferConn(std::shared_ptr<Conn> inner, std::size_t size)
    : ConnWrapper(std::move(inner)), _buffer(std::max<std::size_t>(size, 1)) {}

std::size_t ReadBufferConn::takeBuffered(std::span<std::byte> into) {
  const std::size_t n = std::min(into.size(), _end - _start);
  std::memcpy(into.data(), _buffer.data() + _start, n);
  _start += n;
  if (_start == _end) _start = _end = 0;
  return n;
}

asio::awaitable<IoResult> ReadBufferConn::read(std::span<std::byte> buffer) {
  if (buffer.empty()) co_return IoResult{};
  if (_start < _end) co_return IoResult{takeBuffered(buffer), {}};
  if (buffer.size() >= _buffer.size()) co_return co_await inner()->read(buffer);
  IoResult filled = co_await inner()->read(_buffer);
  if (filled.bytes == 0) co_return filled;
  _start = 0;
  _end = filled.bytes;
  co_return IoResult{takeBuffered(buffer), {}};
}

asio::awaitable<Result<std::vector<std::byte>>> ReadBufferConn::readChunk() {
  if (_start == _end) {
    if (auto* owned = inner()->as<ChunkReader>()) co_return co_await owned->readChunk();
    IoResult filled = co_await inner()->read(_buffer);
    if (filled.bytes == 0) co_return filled.error;
    _start = 0;
    _end = filled.bytes;
  }
  std::vector<std::byte> out(_end - _start);
  takeBuffered(out);
  co_return out;
}

void* ReadBufferConn::ownCapability(const std::type_info& type) {
  return detail::offerCapability<ReadBuffered, ChunkReader>(this, type);
}

std::shared_ptr<Conn> withReadBuffer(std::shared_ptr<Conn> conn, std::size_t size) {
  if (auto* has = conn->as<ReadBuffered>(); has != nullptr && has->readBufferSize() >= size) return conn;
  return std::make_shared<ReadBufferConn>(std::move(conn), size);
}

}  // namespace korvel::runtime
