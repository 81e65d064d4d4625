#pragma once

// EntryCandidate: an entry node of a pair route (an item of "entries"): the shared node
// members (see CandidateNode) and the exits the backend offers behind it, held in rank order
// whatever order they came in.
//
//   EntryCandidate e = EntryCandidate::fromJson(item);   // exits that are no objects skipped
//   if (const ExitOption* second = e.exitByRank(2)) ...

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/pick/candidates/candidate_node.h"
#include "app/features/nopay/pick/candidates/exit_option.h"
#include "lib/json/json.h"

namespace korvel::app {

struct EntryCandidate : CandidateNode {
  // Ascending rank; equal ranks keep the order they came in.
  std::vector<ExitOption> exits;

  static EntryCandidate fromJson(const json::Json& object);
  // The keys as read, the exits in their rank order.
  json::Json toJson() const;

  // The first exit of that rank, else none.
  const ExitOption* exitByRank(std::int64_t rank) const;

  friend bool operator==(const EntryCandidate&, const EntryCandidate&) = default;
};

}  // namespace korvel::app
