#pragma once

// OwnedOperationRegistry: the bridge's record of owned Draxo operations, which admits at most
// one current operation, and the rules by which it admits, finds and lets go of them and by
// which an operation id answers a request.
//
//   auto op = BeginOwnedOperation(bridge.draxoOperations, id, runnerMade);  // none: busy
//   if (auto current = RequestOwnedOperationStop(registry, requestedId)) ...;  // cancelled now
//   RetireDrainedOperation(registry, op);
//
// An operation whose id the runner made answers only to an empty requested id; one whose id
// the app gave answers only to that same text. Every routine takes the registry lock for its
// whole run; stopping also takes the operation's `stateLock` inside it.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "windows/vpn_bridge/draxo/owned_operation/operation.h"

namespace korvel::runner::owned_draxo {

// One per bridge. `lock` guards every field.
struct OwnedOperationRegistry {
  std::mutex lock;
  OperationPtr current;
  std::set<std::string> reservedIds;  // app-given ids reserved in this process; never shrinks
  std::set<std::string> drainedIds;   // app-given ids that left drained clean; never shrinks
};

// Exactly 32 characters, each 0-9 or a-f.
bool IsOwnedOperationId(std::string_view id);
bool MatchesOperationId(const Operation& operation, std::string_view requestedId);

// The new current operation, or none: a malformed id, another operation still current, or
// an app-given id reserved before in this process (each app-given id starts at most one).
OperationPtr BeginOwnedOperation(OwnedOperationRegistry& registry, const std::string& id, bool runnerMade);
// The current operation when it answers to the id, cancelled now; else none.
OperationPtr RequestOwnedOperationStop(OwnedOperationRegistry& registry, std::string_view requestedId);
// The current operation whatever its id, cancelled now; none when there is none.
OperationPtr CancelCurrentOperation(OwnedOperationRegistry& registry);
// The current operation when it answers to the id, is published and not cancelled.
OperationPtr FindPublishedOwnedOperation(OwnedOperationRegistry& registry, std::string_view requestedId);
bool IsDrainedOperationId(OwnedOperationRegistry& registry, std::string_view id);
// 0 none current; 2 current, published, not cancelled and drained clean; 1 otherwise.
int OwnedOperationPhase(OwnedOperationRegistry& registry);
// True while `operation` is the current one.
bool IsCurrentOperation(OwnedOperationRegistry& registry, const OperationPtr& operation);
// True while `operation` is the current one and not cancelled.
bool IsCurrentUncancelled(OwnedOperationRegistry& registry, const OperationPtr& operation);

// Lets the operation go when it is still current and drained clean; an app-given id is
// remembered as drained. `onlyUncancelled`: a cancelled operation stays (the failed start's
// own retirement: the disconnect that cancelled it retires it).
void RetireDrainedOperation(OwnedOperationRegistry& registry, const OperationPtr& operation,
                            bool onlyUncancelled = false);
// Lets go of an operation refused before anything ran under it (another protocol holds the
// adapter): its app-given id stays used, and is not remembered as drained, so a stop naming
// it later answers that it names no operation.
void RetireRefusedOperation(OwnedOperationRegistry& registry, const OperationPtr& operation);

}  // namespace korvel::runner::owned_draxo
