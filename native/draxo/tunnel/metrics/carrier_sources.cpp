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

}  // namespace korvel::core::tunnel
