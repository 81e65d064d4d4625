#pragma once

// The records that the test drive's replies carry inside them but that belong to the
// components using them: a route's end (the offer), the carry-over, a door, the picker's
// candidates and budgets, and the signed tunnel envelope. The replies hold them as shared
// immutable values and read them with each record's own reader, defined beside the record
// (so these replies need no include of its folder); a reader's format error fails the whole
// reply.

#include <memory>

#include "lib/json/json.h"

namespace korvel::app {

struct NopayRouteNode;
struct Carryover;
struct Door;
struct Candidate;
struct EntryCandidate;
struct NopayPickBudgets;
class NopayEnvelope;

namespace detail {

std::shared_ptr<const NopayRouteNode> readRouteNode(const json::Json& object);
std::shared_ptr<const Carryover> readCarryover(const json::Json& object);
std::shared_ptr<const Door> readDoor(const json::Json& object);
std::shared_ptr<const Candidate> readCandidate(const json::Json& object);
std::shared_ptr<const EntryCandidate> readEntryCandidate(const json::Json& object);
// An empty object gives the default budgets.
std::shared_ptr<const NopayPickBudgets> readPickBudgets(const json::Json& object);
std::shared_ptr<const NopayEnvelope> readEnvelope(const json::Json& object);

}  // namespace detail
}  // namespace korvel::app
