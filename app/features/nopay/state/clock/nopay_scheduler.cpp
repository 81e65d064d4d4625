#include "app/features/nopay/state/clock/nopay_scheduler.h"

#include "platform/toolkit/async/timer.h"

namespace korvel::app {

namespace {

// A cancel handle around one timer of the current executor.
class TimerCancel final : public NopayCancel {
 public:
  explicit TimerCancel(toolkit::async::Timer timer) : _timer(std::move(timer)) {}
  void cancel() override { _timer.cancel(); }

 private:
  toolkit::async::Timer _timer;
};

// The callback, copied out before it runs, so that a callback that cancels its own timer
// does not destroy itself while running.
std::function<void()> guarded(std::function<void()> callback) {
  auto shared = std::make_shared<std::function<void()>>(std::move(callback));
  return [shared] {
    std::shared_ptr<std::function<void()>> keep = shared;
    (*keep)();
  };
}

}  // namespace

std::shared_ptr<const RealNopayScheduler> RealNopayScheduler::shared() {
  static const auto* scheduler = new std::shared_ptr<const RealNopayScheduler>(std::make_shared<RealNopayScheduler>());
  return *scheduler;
}

std::shared_ptr<NopayCancel> RealNopayScheduler::once(time::Duration delay, std::function<void()> callback) const {
  return std::make_shared<TimerCancel>(toolkit::async::Timer(delay, guarded(std::move(callback))));
}

std::shared_ptr<NopayCancel> RealNopayScheduler::periodic(time::Duration period, std::function<void()> callback) const {
  return std::make_shared<TimerCancel>(toolkit::async::Timer::periodic(period, guarded(std::move(callback))));
}

}  // namespace korvel::app
