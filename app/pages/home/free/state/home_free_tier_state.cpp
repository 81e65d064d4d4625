#include "app/pages/home/free/state/home_free_tier_state.h"

namespace korvel::app {

bool HomeFreeTierState::_freeUpsellSuppressed() const {
  return _freeCapabilities && _freeCapabilities->isUpsellSuppressedFor();
}

std::optional<FreeUpsell> HomeFreeTierState::_homeUpsell() const {
  if (!_freeCapabilities || !_freeCapabilities->upsell) return std::nullopt;
  const FreeUpsell& upsell = *_freeCapabilities->upsell;
  if (!upsell.hasSums()) return upsell;
  if (_homeUpsellSource == upsell && _homeUpsellRouted) return _homeUpsellRouted;
  return upsell.withoutSums();
}

ActiveServiceList HomeFreeTierState::_withSavedFreeService(const ActiveServiceList& services) const {
  if (!_savedFreeService) return services;
  for (const ActiveServicePtr& service : services) {
    if (service->isFree()) return services;
  }
  // The free tier's card position is not read yet ("before_paid" puts it first): the saved
  // free service goes last.
  ActiveServiceList out = services;
  out.push_back(_savedFreeService);
  return out;
}

}  // namespace korvel::app
