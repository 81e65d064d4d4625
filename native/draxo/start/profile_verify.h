#pragma once

// The profile check of every tunnel start, engine start and renewal: the envelope verified
// against the trust-roots text the caller hands over with every start, at the given time.

#include <cstddef>
#include <memory>
#include <string_view>

#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/core/profile/profile.h"

namespace korvel::core::start {

// The largest trust-roots text read (the envelope's bound is the profile's own,
// draxo::kMaxEnvelopeBytes).
inline constexpr std::size_t kMaxRootsBytes = 16384;

// The roots text is a JSON object from key id to the standard base64 of a 32-byte Ed25519
// public key, and the envelope is verified against exactly these keys at `now`. Errors:
//   "DRAXO profile too large"    roots beyond kMaxRootsBytes or envelope beyond 16 MiB
//   "DRAXO invalid roots"        roots not a JSON object of texts
//   "DRAXO invalid signing key"  a value that is not standard base64 of 32 bytes
// and the verifier's own errors unchanged.
runtime::Result<std::shared_ptr<const draxo::Profile>> verify(std::string_view envelope,
                                                                      std::string_view roots, time::WallTime now);

}  // namespace korvel::core::start
