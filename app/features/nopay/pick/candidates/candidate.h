#pragma once

// Candidate: one node that the start answer offers for a single route (an item of
// "singles"): the shared node members (see CandidateNode) and what a single route adds.
//
//   Candidate c = Candidate::fromJson(item);     // throws NopayFormatException
//   c.port;                                      // 22 without "port"; 2500.7 reads as 2500
//   json::Json stored = c.toJson();              // the start memory keeps candidates so

#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/pick/candidates/candidate_node.h"
#include "lib/json/json.h"

namespace korvel::app {

struct Candidate : CandidateNode {
  std::optional<bool> ruOpen;
  std::optional<std::string> probeUrl;

  static Candidate fromJson(const json::Json& object);
  // The keys as read, none as null; "probe_url" only when set.
  json::Json toJson() const;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

}  // namespace korvel::app
