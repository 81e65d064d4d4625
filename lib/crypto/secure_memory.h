#pragma once

#include <string>

#include "lib/crypto/bytes.h"

namespace korvel::crypto {

// Equality whose running time depends only on the lengths, never on where the contents
// first differ: for comparing MACs, tokens and key fingerprints. Different lengths answer
// false at once (lengths are not secret).
bool constantTimeEqual(ByteView a, ByteView b);

// Overwrites memory with zeros in a way the compiler may not drop as a dead store
// (sodium_memzero). Sizes stay as they are.
void secureZero(MutableByteView bytes);
void secureZero(std::string& text);

}  // namespace korvel::crypto
