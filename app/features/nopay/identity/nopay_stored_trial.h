#pragma once

// NopayStoredTrial: the test drive this client holds, as kept in secure storage under
// "nopay.trial" so that it survives a restart:
//
//   {"trial_id": 42, "trial_secret": "...", "attempt_id": "...", "flow": "B", "arm": "...",
//    "saved_at": 1767225600000}
//
// flow, arm and saved_at are written only when set. Reading (tryParse) takes the integer
// part of a numeric trial_id or saved_at, needs a non-empty trial_secret, reads a missing or
// non-text attempt_id as "", and refuses the whole record for a flow or arm that is neither
// a text nor absent (null counts as absent) and for a saved_at that is neither a number nor
// absent. An unknown flow word reads as no flow.
//
// The text form is "NopayStoredTrial(<id>)": the secret is never part of it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/features/nopay/identity/records/nopay_trial_credentials.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayStoredTrial {
  // The most a stored record may hold; a longer text is unreadable.
  static constexpr std::size_t kMaxTextBytes = 16 * 1024;

  std::int64_t trialId = 0;
  std::string trialSecret;
  std::string attemptId;
  std::optional<NopayFlow> flow;
  std::optional<std::string> arm;
  // Milliseconds since the epoch by the device's clock.
  std::optional<std::int64_t> savedAt;

  NopayTrialCredentials credentials() const { return {trialId, trialSecret}; }

  json::Json toJson() const;
  // The compact JSON text of toJson.
  std::string toJsonText() const;
  // None for anything that is not a readable record (see above).
  static std::optional<NopayStoredTrial> tryParse(std::string_view text);

  std::string toString() const { return "NopayStoredTrial(" + std::to_string(trialId) + ")"; }

  friend bool operator==(const NopayStoredTrial&, const NopayStoredTrial&) = default;
  friend std::ostream& operator<<(std::ostream& out, const NopayStoredTrial& t) { return out << t.toString(); }
};

}  // namespace korvel::app
