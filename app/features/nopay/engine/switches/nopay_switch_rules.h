#pragma once

// The rules of route switches that need no collaborator: how long a refused switch blocks
// the next one, and which pair entry keeps the running exit's country.
//
//   NopaySwitchWait wait = nopaySwitchWaitFor(error);          // 10 s "rate_limited" for a bare 429
//   nopaySwitchWaitSecondsLeft(until, now);                    // whole seconds, rounded up
//   std::optional<NopayPairChoice> p = nopayPairKeepingExit(start.entries, "de");

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopaySwitchWait {
  std::chrono::seconds wait;
  std::string code;

  friend bool operator==(const NopaySwitchWait&, const NopaySwitchWait&) = default;
};

inline constexpr std::chrono::seconds kNopaySwitchWaitDefault{10};
inline constexpr std::chrono::seconds kNopaySwitchWaitMin{1};
inline constexpr std::chrono::seconds kNopaySwitchWaitMax{600};
// A switch request's first try, and its one retry after the test-drive tunnel was stopped.
inline constexpr std::chrono::seconds kNopaySwitchTimeout{12};
inline constexpr std::chrono::seconds kNopaySwitchRetryTimeout{20};

// The wait a refused switch asks for: the retry-after hint (10 s without one) clamped to
// 1..600 s; the code is "rate_limited" for an unknown code with HTTP 429, else the code's
// wire name.
NopaySwitchWait nopaySwitchWaitFor(const NopayError& error);

// Seconds left until `until`, the remaining milliseconds rounded up; none once it is over.
std::optional<std::int64_t> nopaySwitchWaitSecondsLeft(std::optional<time::MonoTime> until, time::MonoTime now);

struct NopayPairChoice {
  std::string entryCid;
  std::int64_t exitRank = 0;

  friend bool operator==(const NopayPairChoice&, const NopayPairChoice&) = default;
};

// The first entry, in the start answer's order, with an exit (in rank order) in the exit
// country (compared trimmed and in upper case); none for an empty country or no such entry.
std::optional<NopayPairChoice> nopayPairKeepingExit(const std::vector<std::shared_ptr<const EntryCandidate>>& entries,
                                                    std::string_view exitCountry);

// An error code cut to the 40 characters the toggle events carry.
std::string nopayToggleErrCode(std::string_view code);

}  // namespace korvel::app
