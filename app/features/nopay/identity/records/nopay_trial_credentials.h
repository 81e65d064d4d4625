#pragma once

// NopayTrialCredentials: the trial's own credentials, issued by the server with the start
// answer: the trial id and the trial secret. Every test-drive call proves the trial with
// the one header value `headerValue` ("<id>:<secret>").
//
//   NopayTrialCredentials creds{.trialId = 42, .trialSecret = secret};
//   headers.add(kNopayTrialHeader, creds.headerValue());
//   log::info("nopay", creds.toString());   // "NopayTrialCredentials(42)": never the secret
//
// No secret is built in: every value comes from a start answer.

#include <cstdint>
#include <ostream>
#include <string>

namespace korvel::app {

// The header that carries `headerValue` on test-drive calls and on sign-in requests.
inline constexpr const char* kNopayTrialHeader = "X-Nopay-Trial";

struct NopayTrialCredentials {
  std::int64_t trialId = 0;
  std::string trialSecret;

  // The trial id in decimal, ":", the trial secret.
  std::string headerValue() const { return std::to_string(trialId) + ":" + trialSecret; }

  // "NopayTrialCredentials(<id>)"; the secret is never part of it.
  std::string toString() const { return "NopayTrialCredentials(" + std::to_string(trialId) + ")"; }

  friend bool operator==(const NopayTrialCredentials&, const NopayTrialCredentials&) = default;
  // Test output and logs see the text form only.
  friend std::ostream& operator<<(std::ostream& out, const NopayTrialCredentials& c) { return out << c.toString(); }
};

}  // namespace korvel::app
