#include "lib/crypto/insecure_seeded_random.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/sodium_runtime.h"

namespace korvel::crypto {
namespace {

constexpr std::uint64_t kBlockSize = 64;
// The IETF ChaCha20 block counter is 32 bits: 256 GiB of stream, far beyond any test.
constexpr std::uint64_t kStreamLimit = kBlockSize << 32;

}  // namespace

InsecureSeededRandom::InsecureSeededRandom(std::uint64_t seed) {
  for (std::size_t i = 0; i < 8; ++i) _key[i] = static_cast<std::uint8_t>(seed >> (8 * i));
}

void InsecureSeededRandom::fill(MutableByteView out) {
  if (out.empty()) return;
  detail::ensureSodium();
  if (out.size() > kStreamLimit - _position) {
    throw CryptoError(CryptoError::Kind::LibraryFailure, "InsecureSeededRandom: stream exhausted");
  }
  // Produce the keystream from the start of the block that holds _position, then hand out
  // the part from _position on: the split of the stream into calls does not matter.
  const std::uint64_t block = _position / kBlockSize;
  const std::size_t skip = static_cast<std::size_t>(_position % kBlockSize);
  const std::array<std::uint8_t, crypto_stream_chacha20_ietf_NONCEBYTES> nonce{};
  const Bytes zeros(skip + out.size(), 0);
  Bytes stream(zeros.size());
  crypto_stream_chacha20_ietf_xor_ic(stream.data(), zeros.data(), zeros.size(), nonce.data(),
                                     static_cast<std::uint32_t>(block), _key.data());
  std::copy(stream.begin() + static_cast<std::ptrdiff_t>(skip), stream.end(), out.begin());
  _position += out.size();
}

}  // namespace korvel::crypto
