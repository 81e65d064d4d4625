#pragma once

// SplitDestination: one choice of a split destination picker (where the entry, a rule's
// targets, other traffic or a program preset go). The location split page builds the rows;
// the field and the picker only present them and hand back the chosen `value`.
//
//   SplitDestination row{.value = "direct", .label = tr("location_split_direct"), .icon = AppIcons::arrowUpward};

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

struct SplitDestination {
  // Returned when chosen: "" (off / not chosen), "direct", "block", "vpn" or a service id.
  std::string value;
  // The text shown (already translated).
  std::string label;
  // The sign shown when the choice stands for no service.
  toolkit::ui::IconData icon;
  bool enabled = true;
  // Only the block choice: shown in red.
  bool danger = false;
  // A grey second line (translated).
  std::optional<std::string> hint;
  // An amber warning line (a missing or down exit), shown instead of the hint (translated).
  std::optional<std::string> warning;
  // The account's service the choice stands for.
  ActiveServicePtr service;
};

using SplitDestinationList = std::vector<SplitDestination>;

// The service's flag trimmed and lower-cased when it is exactly two characters; else none.
std::optional<std::string> splitDestinationFlagOf(const ActiveService& service);

// The choice whose value is `value`, else the first choice; null for an empty list.
const SplitDestination* splitDestinationShown(const SplitDestinationList& choices, const std::string& value);

// The choices whose lower-cased label contains `search` (already lower-cased), in order.
SplitDestinationList splitDestinationsMatching(const SplitDestinationList& choices, const std::string& search);

}  // namespace korvel::app
