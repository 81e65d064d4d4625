#pragma once

// NopayFlowMoments: the engine's moments the flow controller reacts to, told apart from one
// view of the engine to the next. Each moment is delivered once when it begins:
//
//   - a countdown warning when a running test drive's time left drops to 60 s or fewer, and
//     the early offer when the bonus was granted with 61 to 600 s left;
//   - the bonus moment when a signed-in user's bonus is granted;
//   - the end moment when the engine starts to carry an end.
//
//   NopayFlowMoments moments;
//   for (const NopayFlowMoment& m : moments.seen(engine->view())) deliver(m);
//
// The first view seen only sets the starting point, except for an end still to be shown.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/features/nopay/engine/view/nopay_home_view.h"

namespace korvel::app {

struct NopayFlowMoment {
  enum class Kind { warning, bonus, end };
  Kind kind = Kind::warning;
  // warning: the seconds left.
  std::int64_t secondsLeft = 0;
  // end: the end to show.
  std::optional<NopayEndInfo> end;

  friend bool operator==(const NopayFlowMoment&, const NopayFlowMoment&) = default;
};

class NopayFlowMoments {
 public:
  std::vector<NopayFlowMoment> seen(const NopayHomeView& view);

 private:
  bool _started = false;
  bool _lastMinute = false;
  bool _early = false;
  bool _bonus = false;
  bool _ended = false;
};

}  // namespace korvel::app
