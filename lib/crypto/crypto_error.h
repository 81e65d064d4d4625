#pragma once

#include <stdexcept>
#include <string>

namespace korvel::crypto {

// Thrown where a caller handed in something no correct call can contain (a key of the
// wrong size), where a peer's key agreement value must be refused (a low-order point), or
// where the underlying library failed. Ordinary "does not verify / does not open /
// does not decode" outcomes are not errors: they answer false or std::nullopt.
class CryptoError : public std::runtime_error {
 public:
  enum class Kind {
    InvalidLength,   // a key, seed, nonce or point of the wrong size
    LowOrderPoint,   // X25519 gave the all-zero secret: the peer's point has low order
    LibraryFailure,  // libsodium or OpenSSL could not do the operation
  };

  CryptoError(Kind kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}

  Kind kind() const { return _kind; }

 private:
  Kind _kind;
};

}  // namespace korvel::crypto
