/*
 * Ends a lookup's updates in a fixed order: the disposed flag goes up first, so publish is already
 * shut while the timers and listeners are released.
 */
#include "app/features/nopay/store/nopay_store_price_handle.h"

#include <utility>

namespace korvel::app {

void NopayStorePriceHandle::dispose() {
  if (_disposed) return;
  _disposed = true;
  cancelTimers();
  _result.dispose();
}

void NopayStorePriceHandle::publish(NopayStorePriceResult result) {
  if (_disposed) return;
  _result.setValue(std::move(result));
}

void NopayStorePriceHandle::settle(const NopayStorePriceResult& result) {
  if (!_settled.isCompleted()) _settled.complete(result);
}

void NopayStorePriceHandle::cancelTimers() {
  // The list is emptied before any cancel runs, so a cancel that reaches back into the handle
  // cannot disturb the loop.
  std::vector<std::shared_ptr<NopayCancel>> timers = std::move(_timers);
  _timers.clear();
  for (const std::shared_ptr<NopayCancel>& timer : timers) {
    if (timer) timer->cancel();
  }
}

}  // namespace korvel::app
