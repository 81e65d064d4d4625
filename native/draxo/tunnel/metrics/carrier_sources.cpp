#include "native/draxo/tunnel/metrics/carrier_sources.h"

namespace korvel::core::tunnel {

CarrierSources carrierSources(const std::shared_ptr<carriers::tunnelCarriers>& carriers) {
  CarrierSources sources;
  if (!carriers) return sources;
  sources.pool = carriers;
  sources.kind = carriers->running();
  sources.draxo2Fallback = carriers->draxo2Fallback();
  sources.plan = carriers->plan();
  return sources;
}

std::shared_ptr<pools::p1Pool> CarrierSources::draxo1Pool() const {
  if (auto carriers = std::dynamic_pointer_cast<carriers::tunnelCarriers>(pool)) {
    return std::dynamic_pointer_cast<pools::p1Pool>(carriers->pool());
  }
  return std::dynamic_pointer_cast<pools::p1Pool>(pool);
}

}  // namespace korvel::core::tunnel
