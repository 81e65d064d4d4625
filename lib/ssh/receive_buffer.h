#pragma once

#include "lib/crypto/bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace korvel::ssh {

using crypto::ByteView;

// The data a channel received and its reader has not taken yet, as one ring of bytes:
// however the peer cut it into packets, it costs what it holds, never more than the
// limit given (the receive window, which bounds what the peer may have outstanding).
// Storage is made on the first data and grows by doubling as more waits, up to the
// limit; an empty buffer holds nothing. Not locked: the channel's owner guards it.
class ReceiveBuffer {
 public:
  explicit ReceiveBuffer(std::size_t limit) : _limit(limit) {}

  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // The bytes allocated for it.
  std::size_t capacity() const { return _capacity; }
  std::size_t limit() const { return _limit; }

  // Appends `data`; false (and nothing appended) when that would pass the limit.
  bool append(ByteView data);
  // Moves up to out.size() bytes to `out`, oldest first; answers how many.
  std::size_t read(std::span<std::byte> out);
  // Drops everything and the storage with it.
  void clear();
  // A larger limit, for a window that grew; a smaller one changes nothing, since the peer
  // may still send what an earlier, larger window allowed.
  void raiseLimit(std::size_t limit) { _limit = limit > _limit ? limit : _limit; }

 private:
  void reserve(std::size_t total);

  std::size_t _limit;
  std::unique_ptr<std::uint8_t[]> _storage;
  std::size_t _capacity = 0;
  std::size_t _head = 0;  // where the oldest byte is
  std::size_t _size = 0;
};

}  // namespace korvel::ssh
