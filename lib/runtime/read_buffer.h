#pragma once

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_wrapper.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace korvel::runtime {

// A connection whose reads are served from a buffer of its own, and how big that buffer is.
class ReadBuffered {
 public:
  virtual std::size_t readBufferSize() const = 0;

 protected:
  ~ReadBuffered() = default;
};

// A read buffer in front of a connection: a reader that takes many small pieces (a frame
// header, then its body) is served from one read of the wrapped connection per buffer
// instead of one per piece. A read at least as large as the buffer, with nothing
// buffered, goes to the wrapped connection directly. Owned reads (ChunkReader) hand over
// what is buffered first, so no byte is read out of order. One read at a time, as on any
// connection.
class ReadBufferConn final : public ConnWrapper, public ReadBuffered, public ChunkReader {
 public:
  ReadBufferConn(std::shared_ptr<Conn> inner, std::size_t size);

  asio::awaitable<IoResult> read(std::span<std::byte> buffer) override;
  asio::awaitable<Result<std::vector<std::byte>>> readChunk() override;
  std::size_t readBufferSize() const override { return _buffer.size(); }
  // Bytes read from the wrapped connection and not yet handed out.
  std::size_t buffered() const { return _end - _start; }
  // Those bytes themselves, for a reader that looks ahead (valid until the next read).
  std::span<const std::byte> bufferedBytes() const {
    return std::span<const std::byte>(_buffer).subspan(_start, _end - _start);
  }

 protected:
  void* ownCapability(const std::type_info& type) override;

 private:
  std::size_t takeBuffered(std::span<std::byte> into);

  std::vector<std::byte> _buffer;
  std::size_t _start = 0;
  std::size_t _end = 0;
};

// `conn` itself when it already reads through a buffer of at least `size` bytes, else
// `conn` behind a new read buffer of that size.
std::shared_ptr<Conn> withReadBuffer(std::shared_ptr<Conn> conn, std::size_t size);

}  // namespace korvel::runtime
