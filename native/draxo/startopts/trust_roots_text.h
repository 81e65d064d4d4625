#pragma once

// The trust roots text a start carries: {"<key id>":"<standard base64 of a 32-byte Ed25519
// public key>", ...}. The same text verifies the profile envelope and the feature grant.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "lib/runtime/result.h"

namespace korvel::core::startopts {

inline constexpr std::size_t kMaxTrustRootsBytes = 16384;

// Key id to the key's base64 text as written; the keys are decoded by whoever uses one.
using TrustRootTexts = std::map<std::string, std::string, std::less<>>;

// Errors (invalid argument): "DRAXO invalid roots" unless the text is a JSON object whose
// members are all texts. The caller checks the size bound first (its own error text).
runtime::Result<TrustRootTexts> readTrustRootsText(std::string_view text);

}  // namespace korvel::core::startopts
