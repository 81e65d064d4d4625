#include "native/draxo/stages/dials/dial_failure_counters.h"

namespace korvel::core::stages {

void DialFailureCounters::recordDialFailure(bool udp, const runtime::Error& err) {
  _failed.fetch_add(1, std::memory_order_relaxed);
  const auto reason = static_cast<std::size_t>(dialFailureReason(err));
  (udp ? _udp : _tcp)[reason].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace korvel::core::stages
