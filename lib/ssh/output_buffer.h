#pragma once

#include "lib/crypto/bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvel::ssh {

using crypto::MutableByteView;

// What the writer puts together for one write of the connection: packets laid out and
// then encrypted in place. It grows without initialising what it adds (each packet's
// bytes are all written by the sealer) and keeps its storage between batches; wipe()
// zeroes it, since packets are in plain text until sealed.
class OutputBuffer {
 public:
  OutputBuffer() = default;
  ~OutputBuffer() { wipe(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Makes `count` more bytes part of the buffer and answers where they start; earlier
  // pointers may be invalidated, offsets stay.
  std::uint8_t* grow(std::size_t count);
  std::uint8_t* data() { return _storage.get(); }
  std::size_t size() const { return _size; }
  void clear() { _size = 0; }
  void wipe();

 private:
  std::unique_ptr<std::uint8_t[]> _storage;
  std::size_t _capacity = 0;
  std::size_t _size = 0;
};

}  // namespace korvel::ssh
