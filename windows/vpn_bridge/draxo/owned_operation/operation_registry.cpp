/*
 * Admits, finds and retires the single current operation under the registry lock. An operation
 * enters through BeginOwnedOperation and stays current, blocking further starts, until one of the
 * two retire routines drops it; cancelling alone does not free the place. Lookups return shared
 * pointers, so a caller can go on using an operation after it was retired.
 */
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"

#include <memory>

namespace korvel::runner::owned_draxo {

bool IsOwnedOperationId(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool MatchesOperationId(const Operation& operation, std::string_view requestedId) {
  // A runner-made id is unknown to the app, so naming it explicitly does not match; only an empty
  // request does.
  if (operation.runnerMadeId) return requestedId.empty();
  return !requestedId.empty() && requestedId == operation.id;
}

OperationPtr BeginOwnedOperation(OwnedOperationRegistry& registry, const std::string& id, bool runnerMade) {
  if (!IsOwnedOperationId(id)) return nullptr;
  auto operation = std::make_shared<Operation>(id, runnerMade);
  std::lock_guard guard(registry.lock);
  if (registry.current) return nullptr;
  // Reserved only after the busy check, so an id turned away because another operation was current
  // is not used up and can be tried again.
  if (!runnerMade && !registry.reservedIds.insert(id).second) return nullptr;
  registry.current = operation;
  return operation;
}

OperationPtr RequestOwnedOperationStop(OwnedOperationRegistry& registry, std::string_view requestedId) {
  std::lock_guard guard(registry.lock);
  if (!registry.current || !MatchesOperationId(*registry.current, requestedId)) return nullptr;
  // Matching and cancelling happen under one lock, so the operation cannot be retired or replaced
  // in between.
  registry.current->cancel();
  return registry.current;
}

OperationPtr CancelCurrentOperation(OwnedOperationRegistry& registry) {
  std::lock_guard guard(registry.lock);
  if (registry.current) registry.current->cancel();
  return registry.current;
}

OperationPtr FindPublishedOwnedOperation(OwnedOperationRegistry& registry, std::string_view requestedId) {
  std::lock_guard guard(registry.lock);
  const OperationPtr& current = registry.current;
  if (!current || !MatchesOperationId(*current, requestedId)) return nullptr;
  if (current->cancelled.load() || !current->published.load()) return nullptr;
  return current;
}

bool IsDrainedOperationId(OwnedOperationRegistry& registry, std::string_view id) {
  if (!IsOwnedOperationId(id)) return false;
  std::lock_guard guard(registry.lock);
  return registry.drainedIds.count(std::string(id)) != 0;
}

int OwnedOperationPhase(OwnedOperationRegistry& registry) {
  std::lock_guard guard(registry.lock);
  const OperationPtr& current = registry.current;
  if (!current) return 0;
  // A cancelled operation, or one whose cleanup failed, reports 1 until it is retired, even if it
  // was published.
  const bool live = !current->cancelled.load() && current->published.load() && current->drainedClean.load();
  return live ? 2 : 1;
}

bool IsCurrentOperation(OwnedOperationRegistry& registry, const OperationPtr& operation) {
  std::lock_guard guard(registry.lock);
  return registry.current == operation;
}

bool IsCurrentUncancelled(OwnedOperationRegistry& registry, const OperationPtr& operation) {
  std::lock_guard guard(registry.lock);
  return registry.current == operation && !operation->cancelled.load();
}

void RetireDrainedOperation(OwnedOperationRegistry& registry, const OperationPtr& operation, bool onlyUncancelled) {
  std::lock_guard guard(registry.lock);
  // The identity check keeps a late caller from retiring a newer operation; the drainedClean check
  // keeps an unclean one current, so no new start is admitted over its resources.
  if (registry.current != operation || !operation->drainedClean.load()) return;
  if (onlyUncancelled && operation->cancelled.load()) return;
  if (!operation->runnerMadeId) registry.drainedIds.insert(operation->id);
  // Drops only the registry's reference; other holders keep the operation alive.
  registry.current.reset();
}

void RetireRefusedOperation(OwnedOperationRegistry& registry, const OperationPtr& operation) {
  std::lock_guard guard(registry.lock);
  if (registry.current == operation) registry.current.reset();
}

}  // namespace korvel::runner::owned_draxo
