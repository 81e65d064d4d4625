#include "app/features/nopay/engine/switches/nopay_switch_rules.h"

#include <algorithm>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

NopaySwitchWait nopaySwitchWaitFor(const NopayError& error) {
  const std::int64_t hinted = error.retryAfterSeconds().value_or(kNopaySwitchWaitDefault.count());
  const std::int64_t seconds = std::clamp<std::int64_t>(hinted, kNopaySwitchWaitMin.count(), kNopaySwitchWaitMax.count());
  std::string code = error.code() == NopayErrorCode::unknown && error.httpStatus() == 429
                         ? std::string("rate_limited")
                         : std::string(wireName(error.code()));
  return {std::chrono::seconds(seconds), std::move(code)};
}

std::optional<std::int64_t> nopaySwitchWaitSecondsLeft(std::optional<time::MonoTime> until, time::MonoTime now) {
  if (!until || *until <= now) return std::nullopt;
  const std::int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
  return (ms + 999) / 1000;
}

std::optional<NopayPairChoice> nopayPairKeepingExit(const std::vector<std::shared_ptr<const EntryCandidate>>& entries,
                                                    std::string_view exitCountry) {
  const std::string wanted = text::asciiUpper(text::trim(exitCountry));
  if (wanted.empty()) return std::nullopt;
  for (const auto& entry : entries) {
    if (!entry) continue;
    for (const ExitOption& exit : entry->exits) {
      if (text::asciiUpper(exit.country) == wanted) return NopayPairChoice{entry->cid, exit.rank};
    }
  }
  return std::nullopt;
}

std::string nopayToggleErrCode(std::string_view code) { return std::string(code.substr(0, 40)); }

}  // namespace korvel::app
