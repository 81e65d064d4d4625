#pragma once

// The running picture of the current route pick, kept by the event feed from the events the
// picker and the checks log: one probe row per candidate (keyed by its label, in the order
// added), whether the pick has decided, the chosen exit and entry places and whether the
// route came up.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/checkout/cart/nopay_place.h"

namespace korvel::app {

struct NopayProbeRow {
  NopayPlace place;
  // "single" or "entry".
  std::string kind;
  // None while unanswered.
  std::optional<bool> ok;
  std::optional<std::int64_t> ms;

  friend bool operator==(const NopayProbeRow&, const NopayProbeRow&) = default;
};

// The rows keyed by the candidate's label, in the order added.
using NopayProbeRows = std::vector<std::pair<std::string, NopayProbeRow>>;

struct NopayPickView {
  std::string homeCountryCode;
  std::string homeCountryName;
  NopayProbeRows probes;
  bool answered = false;
  std::optional<std::int64_t> slowestMs;
  bool pair = false;
  std::optional<NopayPlace> exit;
  std::optional<NopayPlace> entry;
  std::optional<std::int64_t> entryMs;
  bool connected = false;
};

}  // namespace korvel::app
