#pragma once

// NopayPickBudgets: the time budgets of one pick as the start answer's "pick" object sends
// them, with their defaults for every key that is missing (or of the wrong kind), and the
// probe settings (NopayProbeSpec) of its "probe" object.
//
//   NopayPickBudgets b = NopayPickBudgets::fromJson(start["pick"]);   // {} gives every default
//   b.budget();                       // 45 s
//   b.checkTimeoutFor(NopayMode::pair);   // check_timeout_pair_ms, else max(check_timeout_ms, 5 s)

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/services/draxo/entry/ssh_banner_probe_runner.h"
#include "lib/json/json.h"

namespace korvel::app {

// The "probe" object: every key optional, the probe defaults otherwise.
NopayProbeSpec probeSpecFromJson(const json::Json& object);

struct NopayPickBudgets {
  static constexpr std::int64_t kMinPairCheckMs = 5000;

  std::int64_t budgetS = 45;
  std::int64_t singleBudgetS = 15;
  std::int64_t pairBudgetS = 25;
  // Sent by the backend and kept; nothing reads it.
  std::int64_t setupBudgetS = 6;
  NopayProbeSpec probe;
  std::int64_t connectTimeoutSingleMs = 2000;
  std::int64_t connectTimeoutPairMs = 4000;
  std::int64_t tunnelTimeoutSingleMs = 6000;
  std::int64_t tunnelTimeoutPairMs = 8000;
  std::int64_t checkTimeoutMs = 3000;
  std::optional<std::int64_t> checkTimeoutPairMs;
  std::int64_t switchTimeoutMs = 2000;

  static NopayPickBudgets fromJson(const json::Json& object);

  std::chrono::milliseconds budget() const { return std::chrono::seconds(budgetS); }
  std::chrono::milliseconds singleBudget() const { return std::chrono::seconds(singleBudgetS); }
  std::chrono::milliseconds pairBudget() const { return std::chrono::seconds(pairBudgetS); }
  std::chrono::milliseconds connectTimeout(NopayMode mode) const;
  std::chrono::milliseconds tunnelTimeout(NopayMode mode) const;
  std::chrono::milliseconds checkTimeout() const { return std::chrono::milliseconds(checkTimeoutMs); }
  std::chrono::milliseconds checkTimeoutFor(NopayMode mode) const;
  std::chrono::milliseconds switchTimeout() const { return std::chrono::milliseconds(switchTimeoutMs); }

  friend bool operator==(const NopayPickBudgets&, const NopayPickBudgets&) = default;
};

}  // namespace korvel::app
