#pragma once

// A new device secret for a device link: 32 bytes from a secure random source, written as
// base64url without the trailing "=" (43 characters).

#include <string>

#include "lib/crypto/random_source.h"

namespace korvel::app {

inline constexpr std::size_t kDeviceSecretBytes = 32;

std::string newDeviceSecret(crypto::RandomSource& random = crypto::defaultRandomSource());

}  // namespace korvel::app
