#pragma once

// The outcome of one probe and the result of one check category.
//
// Failure codes: "timeout", "tls", "dns", "refused", "reset", "other"; "http_2xx",
// "http_3xx", "http_4xx", "http_5xx" for an answer whose status the target is not held to
// (see nopayStatusAccepted); "unchecked" for a category that timed out twice (shown as
// unverified rather than failed).

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::app {

inline constexpr const char* kNopayCheckTimeout = "timeout";
inline constexpr const char* kNopayCheckUnchecked = "unchecked";
inline constexpr const char* kNopayCheckOther = "other";

struct NopayCheckResult {
  bool ok = false;
  std::int64_t ms = 0;
  // None when ok.
  std::optional<std::string> err;

  bool timedOut() const { return !ok && err == kNopayCheckTimeout; }
  bool operator==(const NopayCheckResult&) const = default;
};

struct NopayHeadOutcome {
  bool ok = false;
  // Elapsed milliseconds of the probe (whole, rounded down).
  std::int64_t ms = 0;
  // Failure code; none when ok.
  std::optional<std::string> code;

  bool operator==(const NopayHeadOutcome&) const = default;
};

}  // namespace korvel::app
