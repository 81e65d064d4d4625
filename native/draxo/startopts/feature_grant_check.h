#pragma once

// The check of the signed feature grant inside the start-options text. The grant is an
// envelope of four members beside the plain start options:
//   "schema_version": 1, "key_id": names a key of the trust roots,
//   "payload": standard base64 of the grant's JSON bytes,
//   "signature": standard base64 of the Ed25519 signature over the grant context text
//                (crypto::kDraxoGrantContext) followed by the payload bytes.
// The payload: {"kind":"korvel-draxo-features","schema_version":1,"service_id":7,
//   "device_id":"<the profile's>","canary":true,"features":["v2"],
//   "issued_at":"<RFC 3339>","expires_at":"<RFC 3339>"}.

#include <chrono>
#include <optional>
#include <string_view>

#include "lib/runtime/error.h"
#include "lib/time/clock.h"
#include "native/draxo/startopts/feature_set.h"

namespace korvel::core::startopts {

inline constexpr std::string_view kFeatureGrantKind = "korvel-draxo-features";
// A grant may list at most this many features.
inline constexpr std::size_t kMaxGrantFeatures = 16;
// An expired grant stays usable this long after its expiry.
inline constexpr std::chrono::hours kGrantExpiredGrace{24 * 30};
// A grant may not expire later than this from now.
inline constexpr std::chrono::minutes kGrantMaxLifetime{24 * 60 + 5};

// The rejection texts, in the order of the checks.
inline constexpr std::string_view kGrantTooLarge = "DRAXO feature grant too large";
inline constexpr std::string_view kGrantUnreadable = "DRAXO feature grant unreadable";
inline constexpr std::string_view kGrantInvalidRoots = "DRAXO invalid roots";
inline constexpr std::string_view kGrantUnknownKey = "DRAXO feature grant signed by an unknown key";
inline constexpr std::string_view kGrantSignatureInvalid = "DRAXO feature grant signature invalid";
inline constexpr std::string_view kGrantOtherDevice = "DRAXO feature grant is for another device";
inline constexpr std::string_view kGrantExpired = "DRAXO feature grant expired";
inline constexpr std::string_view kGrantExpiresTooLate = "DRAXO feature grant expires too late";
inline constexpr std::string_view kGrantMalformed = "DRAXO feature grant malformed";

struct FeatureCheck {
  // The granted names; empty for an absent or rejected grant.
  FeatureSet features;
  // The grant's expiry when it was accepted although already expired (the start logs it).
  std::optional<time::WallTime> expiredAt;
  // The rejection (invalid argument, one of the texts above); no error for an accepted grant
  // and for an empty text. A rejection never fails a start: it only empties the set.
  runtime::Error error;
};

// Verifies the grant of the start-options text against the trust roots text for this
// device (the verified profile's device id) at `now`, the only clock read.
FeatureCheck checkFeatures(std::string_view startOptions, std::string_view trustRoots, std::string_view deviceID,
                           time::WallTime now);

}  // namespace korvel::core::startopts
