#pragma once

// AutofixSolution: one fix the backend proposes, with where it would move the service (or
// the split route it would add), what it would buy, and its position: the number the app
// sends back as its choice (0 the main solution, 1.. the alternatives, -1 one the app made).
//
//   std::optional<AutofixSolution> s = AutofixSolution::fromJson(alternative, 2);
//   if (s && s->isSplit()) ...   // keeps the user's server as the exit
//   AutofixSolution::splitRank(AutofixKind::splitTrial) == 1

#include <optional>
#include <string>
#include <vector>

#include "app/models/autofix/autofix_kind.h"
#include "app/models/autofix/autofix_place.h"
#include "app/models/autofix/autofix_purchase.h"
#include "app/models/autofix/autofix_reason.h"
#include "lib/json/json.h"

namespace korvel::app {

struct AutofixSolution {
  static constexpr int kSynthesizedPosition = -1;

  AutofixKind kind = AutofixKind::none;
  AutofixReason reason = AutofixReason::unknown;
  // What the backend already tried; trimmed, empty ones skipped.
  std::vector<std::string> tested;
  // True unless "same_price" is a JSON false.
  bool samePrice = true;
  // The backend protocol name, or empty.
  std::string protocol;
  std::optional<AutofixPlace> target;
  std::optional<AutofixPlace> entry;
  std::optional<AutofixPlace> exit;
  std::optional<AutofixPurchase> purchase;
  bool disruptive = false;
  bool recommended = false;
  int position = 0;

  // None unless the value is an object. An unknown "kind" reads as none (the caller drops
  // such solutions). The reason is deviceAppLocation when "kind" is exactly "device" and
  // "device_action" exactly "app_location", else the parse of "reason".
  static std::optional<AutofixSolution> fromJson(const json::Json& value, int position);

  // splitExisting, splitTrial and splitBuy: an entry route added in front of the user's own
  // server, which stays the exit.
  static bool isSplitKind(AutofixKind kind);
  // splitExisting 0, splitTrial 1, splitBuy 2, any other kind 3.
  static int splitRank(AutofixKind kind);
  bool isSplit() const { return isSplitKind(kind); }

  friend bool operator==(const AutofixSolution&, const AutofixSolution&) = default;
};

}  // namespace korvel::app
