#include "lib/ssh/output_buffer.h"

#include "lib/crypto/secure_memory.h"

#include <algorithm>
#include <cstring>

namespace korvel::ssh {

std::uint8_t* OutputBuffer::grow(std::size_t count) {
  if (_capacity - _size < count) {
    const std::size_t capacity = std::max({_capacity * 2, _size + count, std::size_t{64 * 1024}});
    auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (_size > 0) std::memcpy(bigger.get(), _storage.get(), _size);
    if (_storage) crypto::secureZero(MutableByteView(_storage.get(), _capacity));
    _storage = std::move(bigger);
    _capacity = capacity;
  }
  std::uint8_t* at = _storage.get() + _size;
  _size += count;
  return at;
}

void OutputBuffer::wipe() {
  if (_storage) crypto::secureZero(MutableByteView(_storage.get(), _capacity));
  _size = 0;
}

}  // namespace korvel::ssh
