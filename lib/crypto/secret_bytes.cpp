#include "lib/crypto/secret_bytes.h"

#include <algorithm>
#include <utility>

#include "lib/crypto/secure_memory.h"

namespace korvel::crypto {

SecretBytes::SecretBytes(std::size_t size) : _data(new std::uint8_t[size]()), _size(size) {}

SecretBytes::SecretBytes(ByteView bytes) : SecretBytes(bytes.size()) {
  std::copy(bytes.begin(), bytes.end(), _data.get());
}

SecretBytes::~SecretBytes() { wipe(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : _data(std::move(other._data)), _size(std::exchange(other._size, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    _data = std::move(other._data);
    _size = std::exchange(other._size, 0);
  }
  return *this;
}

void SecretBytes::wipe() {
  secureZero(mutableView());
  _data.reset();
  _size = 0;
}

}  // namespace korvel::crypto
