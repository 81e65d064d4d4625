#pragma once

// NopayScheduler: one-shot and periodic timers for the test drive, each answering a cancel
// handle. RealNopayScheduler runs them on the executor current where they are started (the
// app's event loop; a test's VirtualExecutor), holds nothing, and is used as a constant.
//
//   std::shared_ptr<NopayCancel> t = RealNopayScheduler::shared()->periodic(1s, [this] { tick(); });
//   t->cancel();
//
// A periodic callback first runs one period after the start. The handle owns its timer:
// dropping it cancels the timer as cancel() does.

#include <functional>
#include <memory>

#include "app/features/nopay/state/clock/nopay_cancel.h"
#include "lib/time/clock.h"

namespace korvel::app {

class NopayScheduler {
 public:
  virtual ~NopayScheduler() = default;
  virtual std::shared_ptr<NopayCancel> once(time::Duration delay, std::function<void()> callback) const = 0;
  virtual std::shared_ptr<NopayCancel> periodic(time::Duration period, std::function<void()> callback) const = 0;
};

class RealNopayScheduler final : public NopayScheduler {
 public:
  static std::shared_ptr<const RealNopayScheduler> shared();

  std::shared_ptr<NopayCancel> once(time::Duration delay, std::function<void()> callback) const override;
  std::shared_ptr<NopayCancel> periodic(time::Duration period, std::function<void()> callback) const override;
};

}  // namespace korvel::app
