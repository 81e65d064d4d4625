#pragma once

#include <cstddef>

#include "lib/crypto/bytes.h"

// Internal to lib/crypto: shared checks of the libsodium-backed files.
namespace korvel::crypto::detail {

// Initialises libsodium once per process (it picks its CPU-specific implementations and
// opens the OS random source); throws CryptoError when it cannot.
void ensureSodium();

// Throws CryptoError(InvalidLength) naming `what` unless bytes has exactly `size` bytes.
void requireSize(ByteView bytes, std::size_t size, const char* what);

}  // namespace korvel::crypto::detail
