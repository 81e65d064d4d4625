#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/crypto/bytes.h"

namespace korvel::crypto {

// A fixed-size owned buffer for key material (seeds, private keys, shared secrets) that is
// overwritten with zeros when it is destroyed, assigned over or wiped. It cannot grow (so
// no stale copy is left behind by a reallocation) and it is move-only: a second copy has
// to be asked for with clone().
class SecretBytes {
 public:
  SecretBytes() = default;
  // `size` zero bytes, to be filled through mutableView().
  explicit SecretBytes(std::size_t size);
  // A copy of `bytes`; the caller stays responsible for wiping its own copy.
  explicit SecretBytes(ByteView bytes);
  ~SecretBytes();

  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  SecretBytes clone() const { return SecretBytes(view()); }

  const std::uint8_t* data() const { return _data.get(); }
  std::uint8_t* data() { return _data.get(); }
  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }

  ByteView view() const { return {_data.get(), _size}; }
  MutableByteView mutableView() { return {_data.get(), _size}; }
  operator ByteView() const { return view(); }

  // Zeroes and releases the buffer; the object is then empty.
  void wipe();

 private:
  std::unique_ptr<std::uint8_t[]> _data;
  std::size_t _size = 0;
};

}  // namespace korvel::crypto
