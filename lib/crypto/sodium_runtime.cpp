#include "lib/crypto/sodium_runtime.h"

#include <sodium.h>

#include <string>

#include "lib/crypto/crypto_error.h"

namespace korvel::crypto::detail {

void ensureSodium() {
  // sodium_init() is itself thread-safe and idempotent; the static keeps it to one call.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw CryptoError(CryptoError::Kind::LibraryFailure, "libsodium could not be initialised");
}

void requireSize(ByteView bytes, std::size_t size, const char* what) {
  if (bytes.size() != size) {
    throw CryptoError(CryptoError::Kind::InvalidLength,
                      std::string(what) + " must be " + std::to_string(size) + " bytes, got " +
                          std::to_string(bytes.size()));
  }
}

}  // namespace korvel::crypto::detail
