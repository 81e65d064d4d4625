#pragma once

// NopayStorePriceHandle: one running store price lookup. Its result only moves forward: the
// loading skeleton, then the remembered prices or "missing", then the final result; the
// settled result completes once, at the give-up delay or when the store answers, whichever
// comes first. After dispose nothing more is published and listeners are dropped.
//
//   std::shared_ptr<NopayStorePriceHandle> handle = prices->begin(hint);
//   handle->result().addListener([&] { redraw(handle->result().value()); });
//   handle->dispose();   // the offer it belonged to went away

#include <memory>
#include <vector>

#include "app/features/nopay/state/clock/nopay_cancel.h"
#include "app/features/nopay/store/nopay_store_price_result.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class NopayStorePriceHandle {
 public:
  NopayStorePriceHandle() = default;
  NopayStorePriceHandle(const NopayStorePriceHandle&) = delete;
  NopayStorePriceHandle& operator=(const NopayStorePriceHandle&) = delete;

  toolkit::async::ValueNotifier<NopayStorePriceResult>& result() { return _result; }
  const NopayStorePriceResult& current() const { return _result.value(); }
  toolkit::async::Future<NopayStorePriceResult> settled() const { return _settled.future(); }
  bool disposed() const { return _disposed; }

  // Stops updates, cancels the pending timers and releases the listeners.
  void dispose();

  // Used by the lookup that owns the handle.
  void publish(NopayStorePriceResult result);
  void settle(const NopayStorePriceResult& result);
  void hold(std::shared_ptr<NopayCancel> timer) { _timers.push_back(std::move(timer)); }
  void cancelTimers();
  bool finished() const { return _finished; }
  void finish() { _finished = true; }

 private:
  toolkit::async::ValueNotifier<NopayStorePriceResult> _result;
  toolkit::async::Completer<NopayStorePriceResult> _settled;
  std::vector<std::shared_ptr<NopayCancel>> _timers;
  bool _finished = false;
  bool _disposed = false;
};

}  // namespace korvel::app
