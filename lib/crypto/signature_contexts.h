#pragma once

// The context texts that the system's Ed25519 signatures cover. Each signed document kind
// has its own fixed ASCII text, ending in a line feed, that is signed directly before the
// document's bytes (pure Ed25519 over context + bytes): a signature made for one kind can
// never verify as another. Signer and verifier of a kind take its text from here.

#include <string_view>

namespace korvel::crypto {

// A Draxo profile: the payload JSON of a profile envelope.
inline constexpr std::string_view kDraxoProfileContext = "korvel-draxo-profile-v1\n";
// A Draxo feature grant: the payload JSON of the grant in the start options.
inline constexpr std::string_view kDraxoGrantContext = "korvel-draxo-grants-v1.0\n";

static_assert(kDraxoProfileContext.size() == 24 && kDraxoProfileContext.back() == '\n');
static_assert(kDraxoGrantContext.size() == 25 && kDraxoGrantContext.back() == '\n');
static_assert(kDraxoProfileContext != kDraxoGrantContext.substr(0, kDraxoProfileContext.size()));

}  // namespace korvel::crypto
