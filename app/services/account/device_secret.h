#pragma once

// A new device secret for a device link or a login approval: 32 bytes from a secure
// random source (the system's unless told) as base64url without "=" padding (43
// characters). The waiting device keeps it and proves with it that the poll comes from the
// device that started the link.

#include <cstddef>
#include <string>

#include "lib/crypto/random_source.h"

namespace korvel::app {

inline constexpr std::size_t kDeviceSecretBytes = 32;

std::string newDeviceSecret(crypto::RandomSource& random = crypto::defaultRandomSource());

}  // namespace korvel::app
