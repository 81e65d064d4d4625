#pragma once

#include <array>
#include <cstdint>

#include "lib/crypto/random_source.h"

namespace korvel::crypto {

// NOT SECURE: a deterministic random source for tests. The same seed always gives the same
// byte stream, however the stream is split into fill() calls, so a test can predict keys,
// nonces and ids. The stream is the ChaCha20 keystream under a key made from the seed
// (the seed is not secret, so neither is anything drawn from it). Not thread-safe.
class InsecureSeededRandom final : public RandomSource {
 public:
  explicit InsecureSeededRandom(std::uint64_t seed);

  void fill(MutableByteView out) override;

 private:
  std::array<std::uint8_t, 32> _key{};
  std::uint64_t _position = 0;  // bytes of the keystream handed out so far
};

}  // namespace korvel::crypto
