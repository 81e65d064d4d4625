#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"

#include <asio/awaitable.hpp>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace korvel::ssh {

using crypto::Bytes;
using crypto::MutableByteView;

// What has been read from the connection and not consumed yet: the version line and the
// packets after it arrive in one byte stream, read in large pieces. Packets are decrypted
// in place inside it, so wipe() zeroes all of it. A reader that falls behind a bulk
// transfer takes up to 256 KiB a read: everything that one read brings reaches the
// channels before their readers run, so a flow's data goes on in larger pieces.
class InputBuffer {
 public:
  explicit InputBuffer(std::size_t readSize = 256 * 1024) : _readSize(readSize) {}
  ~InputBuffer() { wipe(); }

  // Reads from the connection until at least `atLeast` bytes are buffered. The
  // connection's errors come back unchanged (end of stream included).
  asio::awaitable<runtime::Error> fill(std::shared_ptr<runtime::Conn> conn, std::size_t atLeast);

  MutableByteView data() { return {_storage.data() + _begin, _end - _begin}; }
  std::size_t size() const { return _end - _begin; }
  void consume(std::size_t count);
  void wipe();

  // A read made elsewhere while the buffer stood still: room() is the storage after the
  // buffered bytes (while `keepRoomAhead`, fill() leaves at least one ordinary read's
  // worth of it), appended() adds the `count` bytes written at its start, and a failed
  // read's error is what the next fill() answers before it reads (none of it when the
  // bytes buffered already suffice).
  void keepRoomAhead(bool keep) { _roomAhead = keep ? _readSize : 0; }
  MutableByteView room() { return {_storage.data() + _end, _storage.size() - _end}; }
  void appended(std::size_t count) { _end += std::min(count, _storage.size() - _end); }
  void holdError(runtime::Error error) { _held = std::move(error); }

 private:
  std::size_t _readSize;
  std::size_t _roomAhead = 0;
  Bytes _storage;
  std::size_t _begin = 0;
  std::size_t _end = 0;
  runtime::Error _held;
};

}  // namespace korvel::ssh
