#include "app/features/nopay/api/client/nopay_base_memory.h"

namespace korvel::app {

std::optional<NopayBase> NopayBaseMemory::fresh(time::Duration now) const {
  if (_base && now - _wonAt < kReuseFor) return _base;
  return std::nullopt;
}

void NopayBaseMemory::remember(NopayBase base, time::Duration wonAt) {
  _base = std::move(base);
  _wonAt = wonAt;
}

void NopayBaseMemory::forget(const std::string& url) {
  if (_base && _base->base == url) _base.reset();
}

}  // namespace korvel::app
