/*
 * Fills a CarrierSources from a start's carriers and finds the pool behind them anew on each call,
 * by dynamic casts that give null when the pool is of another class.
 */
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

std::shared_ptr<pools::CarrierPool> CarrierSources::running() const {
  // carrierSources() stores the carriers object itself as the pool, so one layer comes off here; a
  // pool stored directly is returned as it is.
  if (auto carriers = std::dynamic_pointer_cast<carriers::tunnelCarriers>(pool)) return carriers->pool();
  return pool;
}

std::shared_ptr<pools::hybridPool> CarrierSources::hybrid() const {
  return std::dynamic_pointer_cast<pools::hybridPool>(running());
}

std::shared_ptr<pools::p1Pool> CarrierSources::draxo1Pool() const {
  // Once a hybrid pool runs, its slot alone decides: an empty slot gives null, with no fallback to
  // the running pool.
  if (auto both = hybrid()) return std::dynamic_pointer_cast<pools::p1Pool>(both->snapshot()[pools::hybridD1]);
  return std::dynamic_pointer_cast<pools::p1Pool>(running());
}

std::shared_ptr<pools::draxo2Pool> CarrierSources::draxo2Pool() const {
  if (auto both = hybrid()) return std::dynamic_pointer_cast<pools::draxo2Pool>(both->snapshot()[pools::hybridD2]);
  return std::dynamic_pointer_cast<pools::draxo2Pool>(running());
}

}  // namespace korvel::core::tunnel
