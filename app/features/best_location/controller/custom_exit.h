#pragma once

// Custom exits of a pair route: rules that send the traffic for one country through a
// chosen exit location. The best-location page edits the rows, which live in the
// controller so that they survive the page; the finished rules go to the page's opener.
//
//   controller.customExitRows().push_back({.id = nextId, .countryCode = "DE"});
//   CustomExit rule{.countryCode = "DE", .exit = latencyOfExit};

#include <optional>
#include <string>

#include "app/features/best_location/controller/location_latency.h"

namespace korvel::app {

// One editable rule.
struct CustomExitRow {
  // Positive, unique among the rows.
  int id = 1;
  // Upper-case two-letter code of the rule's country; none until chosen.
  std::optional<std::string> countryCode;
  // Package id of the rule's exit location; none until chosen.
  std::optional<std::string> exitPackageId;

  friend bool operator==(const CustomExitRow&, const CustomExitRow&) = default;
};

// One finished rule handed to the opener.
struct CustomExit {
  // Upper-case two-letter code.
  std::string countryCode;
  // The exit location's latency record.
  LocationLatency exit;
};

}  // namespace korvel::app
