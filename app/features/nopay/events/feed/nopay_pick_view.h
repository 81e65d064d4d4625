#pragma once

// The running picture of the current route pick, kept by the event feed from the events the
// picker and the checks log: one probe row per candidate (keyed by its label, in the order
// added), whether the pick has decided, the chosen exit and entry places and whether the
// route came up.

#include <algorithm>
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

  // Rows that have answered, well or not.
  int checked() const {
    return static_cast<int>(
        std::count_if(probes.begin(), probes.end(), [](const auto& r) { return r.second.ok.has_value(); }));
  }
  // Single-exit rows that answered well.
  int singlesAnswered() const {
    return static_cast<int>(std::count_if(probes.begin(), probes.end(), [](const auto& r) {
      return r.second.kind == "single" && r.second.ok == true;
    }));
  }
};

}  // namespace korvel::app
