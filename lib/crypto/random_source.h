#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/crypto/bytes.h"
#include "lib/crypto/secret_bytes.h"

namespace korvel::crypto {

// Where random bytes come from. Code that needs randomness (keys, nonces, ids, jitter)
// takes a RandomSource& so that tests can hand in a deterministic one; production passes
// defaultRandomSource().
class RandomSource {
 public:
  virtual ~RandomSource() = default;

  virtual void fill(MutableByteView out) = 0;

  Bytes bytes(std::size_t count);
  SecretBytes secretBytes(std::size_t count);
  // A uniformly distributed value in [0, upperBound) without modulo bias; upperBound must
  // be at least 1 (0 and 1 both answer 0).
  std::uint32_t uniform(std::uint32_t upperBound);
};

// The operating system's CSPRNG through libsodium (getrandom on Linux). Thread-safe.
class OsRandomSource final : public RandomSource {
 public:
  void fill(MutableByteView out) override;
};

// The process-wide OS-backed source; safe to share between threads.
RandomSource& defaultRandomSource();

// Fills `out` from the OS CSPRNG.
void fillRandom(MutableByteView out);

}  // namespace korvel::crypto
