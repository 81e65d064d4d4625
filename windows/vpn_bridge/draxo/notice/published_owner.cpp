#include "windows/vpn_bridge/draxo/notice/published_owner.h"

#include <mutex>

namespace korvel::runner {

bool IsPublishedOwner(owned_draxo::OwnedOperationRegistry& registry, const owned_draxo::OperationPtr& operation) {
  if (!operation) return false;
  std::lock_guard guard(registry.lock);
  return registry.current == operation && !operation->cancelled.load() && operation->published.load();
}

}  // namespace korvel::runner
