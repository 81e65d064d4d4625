#pragma once

// The check of a signed Draxo profile envelope: {"schema_version": 1, "key_id", "payload":
// standard base64 of the profile's JSON, "signature": standard base64 of the Ed25519
// signature over the profile context text followed by the payload bytes}. Pure functions
// of their inputs, touching no app state, so the check can run on a worker thread:
//
//   DraxoEnvelopeCheck checked = checkDraxoEnvelope(text, roots, wallNow);   // may throw
//   if (checked.issuedAt) observe(*checked.issuedAt);                         // caller's job
//
// Refusals are DraxoEnvelopeException with one of the kEnvelope* texts.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// A signed profile envelope that does not verify; the text says why.
class DraxoEnvelopeException : public toolkit::async::AppException {
 public:
  explicit DraxoEnvelopeException(std::string message)
      : AppException("DraxoEnvelopeException", std::move(message)) {}
};

inline constexpr const char* kEnvelopeInvalid = "DRAXO invalid envelope";
inline constexpr const char* kEnvelopeUnknownKey = "DRAXO unknown signing key";
inline constexpr const char* kEnvelopeOversized = "DRAXO oversized profile";
inline constexpr const char* kEnvelopeBadSignature = "DRAXO invalid signature";
inline constexpr const char* kEnvelopeInvalidProfile = "DRAXO invalid or expired profile";

// The longest envelope text looked at.
inline constexpr std::size_t kMaxDraxoEnvelopeChars = 16777216;
// The largest decoded payload accepted; a larger one is refused before any signature work,
// so a huge payload costs neither a verification nor a parse.
inline constexpr std::size_t kMaxDraxoPayloadBytes = 32768;

// Key id to the standard base64 of a 32-byte Ed25519 public key.
using DraxoTrustRootMap = std::map<std::string, std::string, std::less<>>;

// Whether the text has an envelope's shape; no signature is verified. Never throws.
bool isDraxoEnvelope(std::optional<std::string_view> text);
// An enrolment descriptor: at most 4096 characters of a JSON object whose "protocol" is
// "korvel-draxo", whose "profile_schema_version" is 1 and whose "enrollment_required" is
// true. Never throws.
bool isDraxoEnrollmentDescriptor(std::optional<std::string_view> text);

struct DraxoEnvelopeCheck {
  json::Json payload;                      // the verified payload object
  std::optional<time::WallTime> issuedAt;  // the payload's "issued_at" when it reads as a time
};

// Verifies the envelope against the roots and reads the payload against `now`; throws
// DraxoEnvelopeException on any refusal.
DraxoEnvelopeCheck checkDraxoEnvelope(std::string_view text, const DraxoTrustRootMap& roots, time::WallTime now);

}  // namespace korvel::app
