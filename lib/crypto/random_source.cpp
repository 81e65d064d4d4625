#include "lib/crypto/random_source.h"

#include <sodium.h>

#include <array>

#include "lib/crypto/secure_memory.h"
#include "lib/crypto/sodium_runtime.h"

namespace korvel::crypto {

Bytes RandomSource::bytes(std::size_t count) {
  Bytes out(count);
  fill(out);
  return out;
}

SecretBytes RandomSource::secretBytes(std::size_t count) {
  SecretBytes out(count);
  fill(out.mutableView());
  return out;
}

std::uint32_t RandomSource::uniform(std::uint32_t upperBound) {
  if (upperBound < 2) return 0;
  // Values below `floor` would make the low residues more likely; draw again then.
  // 2^32 mod upperBound == (2^32 - upperBound) mod upperBound in 32-bit arithmetic.
  const std::uint32_t floor = static_cast<std::uint32_t>(-upperBound) % upperBound;
  for (;;) {
    std::array<std::uint8_t, 4> raw{};
    fill(raw);
    const std::uint32_t value = static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8 |
                                static_cast<std::uint32_t>(raw[2]) << 16 |
                                static_cast<std::uint32_t>(raw[3]) << 24;
    if (value >= floor) return value % upperBound;
  }
}

void OsRandomSource::fill(MutableByteView out) {
  detail::ensureSodium();
  if (!out.empty()) randombytes_buf(out.data(), out.size());
}

RandomSource& defaultRandomSource() {
  // Created on first use and never destroyed, so it outlives every static that uses it.
  static OsRandomSource* const source = new OsRandomSource();
  return *source;
}

void fillRandom(MutableByteView out) { defaultRandomSource().fill(out); }

}  // namespace korvel::crypto
