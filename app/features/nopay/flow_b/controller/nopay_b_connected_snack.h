#pragma once

// Which message flow B shows a moment after its start connected: it compares the route that
// came up with what the quiz's plan asked for (a pair route, an exit country) and names the
// message, or none when the route is what was asked for.
//
//   NopayBConnectedSnack s = nopayBConnectedSnack(session->plan, view.exit, result.pair);
//   if (s.kind != NopayBConnectedSnack::Kind::none) ...   // after 1 s

#include <optional>
#include <string>

#include "app/features/nopay/checkout/cart/nopay_place.h"
#include "app/features/nopay/pick/plan/nopay_pick_plan.h"

namespace korvel::app {

struct NopayBConnectedSnack {
  enum class Kind { none, pairFailedSingle, exitChanged, pairConnected };

  Kind kind = Kind::none;
  // The exit's country name.
  std::string country;
  // The country the plan asked for: for pairFailedSingle only when the exit differs from it.
  std::optional<std::string> wanted;

  friend bool operator==(const NopayBConnectedSnack&, const NopayBConnectedSnack&) = default;
};

// `plan`: the quiz session's plan, none without one; `exit`: the home view's exit place;
// `pair`: the route that came up is a pair.
NopayBConnectedSnack nopayBConnectedSnack(const std::optional<NopayPickPlan>& plan, const NopayPlace& exit,
                                          bool pair);

}  // namespace korvel::app
