#pragma once

// The split plan a signed profile carries in its routing member: rules in priority order
// (index 0 the strongest), each sending some networks and domains to a destination, and
// the destination of everything else. Destinations are opaque labels here; the split
// tunnelling gives "direct" and "block" their meaning and takes every other label as the
// name of an exit.
//
//   {"revision":7,"entry_service_id":"svc-1",
//    "rules":[{"domains":["*.example.com"],"destination":"direct"},
//             {"networks":["10.0.0.0/8"],"destination":"exit-2"}],
//    "others":"exit-1"}

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"
#include "lib/runtime/result.h"

namespace korvel::core::split {

struct Route {
  std::vector<std::string> Networks;  // "networks": CIDR prefixes; left out when empty
  std::vector<std::string> Domains;   // "domains": names or "*." names; left out when empty
  std::string Destination;            // "destination"

  friend bool operator==(const Route&, const Route&) = default;
};

struct Plan {
  std::int64_t Revision = 0;   // "revision"
  std::string EntryServiceID;  // "entry_service_id"
  std::vector<Route> Rules;    // "rules"
  std::string Others;          // "others": where everything no rule matches goes

  // The ordinary decoding of a plan object: members are matched by their exact keys, other
  // keys are ignored, an absent or null member keeps its zero value, and a member of the
  // wrong type (a revision that is no 64-bit integer, a list that is no list of texts) fails
  // with an invalid-argument error naming the member.
  static runtime::Result<Plan> fromJson(const json::Json& value);
  // Every plan member is written; a rule's empty lists are left out.
  json::Json toJson() const;

  friend bool operator==(const Plan&, const Plan&) = default;
};

// The largest routing text a profile may carry (8 MiB).
inline constexpr std::size_t kMaxPlanTextBytes = 8388608;

// A plan from its JSON text, as it arrives from outside: a text longer than
// kMaxPlanTextBytes is refused before it is read, then it goes through the ordinary JSON
// reader (valid UTF-8, one value, bounded nesting) and Plan::fromJson. Nothing of the plan
// is validated beyond its shape; NewMatcher checks the rules.
runtime::Result<Plan> DecodePlan(std::string_view text);

}  // namespace korvel::core::split
