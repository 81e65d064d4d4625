#include "native/draxo/pools/carrier_plan.h"

#include <utility>

namespace korvel::core::pools {

carrierPlan::carrierPlan(std::vector<draxo::SSHConfig> endpoints, bool pathHasIPv6)
    : _endpoints(std::move(endpoints)) {
  if (!pathHasIPv6) {
    for (auto& cfg : _endpoints) cfg.AlternateAddress.clear();
  }
}

draxo::SSHConfig carrierPlan::endpointConfig(int endpoint, int slot) const {
  if (endpoint < 0 || endpoint >= endpointCount()) endpoint = 0;
  draxo::SSHConfig cfg = _endpoints[static_cast<std::size_t>(endpoint)];
  if (slot % 2 == 1 && !cfg.AlternateAddress.empty()) std::swap(cfg.Address, cfg.AlternateAddress);
  return cfg;
}

int carrierPlan::preferredIndex() const {
  const int preferred = _preferred.load();
  return preferred >= 0 && preferred < endpointCount() ? preferred : 0;
}

void carrierPlan::setPreferred(int index) {
  if (index >= 0 && index < endpointCount()) _preferred.store(index);
}

std::shared_ptr<carrierPlan> newCarrierPlan(std::vector<draxo::SSHConfig> extra, draxo::SSHConfig base,
                                            bool pathHasIPv6) {
  std::vector<draxo::SSHConfig> endpoints;
  endpoints.reserve(extra.size() + 1);
  endpoints.push_back(std::move(base));
  for (auto& cfg : extra) endpoints.push_back(std::move(cfg));
  return std::make_shared<carrierPlan>(std::move(endpoints), pathHasIPv6);
}

}  // namespace korvel::core::pools
