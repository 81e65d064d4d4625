#pragma once

// Ticking: redraws a view's state every 15 s (or the period given) for as long as it exists,
// so that timing lines, lateness and counting clocks follow the clock. The state holds one and
// starts it when it is created or when it begins to count; the timer goes with the state (or
// with stop()). A tick after the view was unmounted does nothing.
//
//   class OperationCardState : public State<OperationCard> {
//     void initState() override { _ticking.start(weak_from_this()); }
//     Ticking _ticking;
//   };
//   if (on && !_ticking.running()) _ticking.start(weak_from_this(), std::chrono::seconds(1));

#include <chrono>
#include <memory>
#include <optional>

#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

class Ticking {
 public:
  static constexpr std::chrono::seconds kPeriod{15};
  Ticking() = default;
  Ticking(const Ticking&) = delete;
  Ticking& operator=(const Ticking&) = delete;
  ~Ticking() { stop(); }

  void start(std::weak_ptr<toolkit::ui::StateBase> state, toolkit::async::Duration period = kPeriod);
  void stop();
  bool running() const { return _timer.has_value(); }

 private:
  std::optional<toolkit::async::Timer> _timer;
};

}  // namespace korvel::app
