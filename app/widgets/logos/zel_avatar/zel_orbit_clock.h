#pragma once

// ZelOrbitClock: the timing of the assistant's face. Eleven channels ("rot", "arm0" to
// "arm2", "core", "turn", "wb", "rf0" to "rf2", "aura") each run one motion per state (a
// kind of keyframed curve, a period and a delay), or none; the clock remembers when each
// channel's motion began, and turns an elapsed time into the frame's drawing parameters.
//
//   ZelOrbitClock clock(ZelOrbitState::idle);
//   clock.switchTo(ZelOrbitState::think, elapsed);   // channels that change kind restart
//   ZelOrbitFrame f = clock.frameAt(elapsed);
//
// A channel whose kind stays the same over a switch keeps its start, even when its period
// changes (its phase then jumps to what the new period gives); one whose kind changes
// begins a fresh cycle at the switch.
//
//   _eval("grow", 0.5);          // {38}: the values of a kind's keyframe rows at a phase
//   _dashes(30, 70, -90);        // {{0, 20}, {90, 100}}: the drawn pieces of an arm, in percent

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/widgets/logos/zel_avatar/zel_orbit_state.h"
#include "lib/time/clock.h"

namespace korvel::app {

inline constexpr std::size_t kZelOrbitChannelCount = 11;
// The channels, always visited in this order.
inline constexpr std::array<std::string_view, kZelOrbitChannelCount> kZelOrbitChannels = {
    "rot", "arm0", "arm1", "arm2", "core", "turn", "wb", "rf0", "rf1", "rf2", "aura"};

// One channel's motion in one state.
struct ZelOrbitAnim {
  std::string_view kind;
  double period = 1;  // seconds per cycle
  double delay = 0;   // seconds; a negative delay starts the cycle that far in
};

// The motion of a channel (an index into kZelOrbitChannels) in a state; none when the
// channel is still in that state.
std::optional<ZelOrbitAnim> zelOrbitAnim(ZelOrbitState state, std::size_t channel);

// The drawing parameters of one moment.
struct ZelOrbitFrame {
  double spin = 0;  // degrees
  double turn = 0;  // degrees
  std::pair<double, double> blobScale{1, 1};
  std::pair<double, double> coreScale{1, 1};
  double coreAngle = 0;  // degrees
  std::array<double, 3> armLengths{100, 100, 100};  // percent of the arm's length
  double dashGap = 200;                             // percent
  double dashOffset = 0;                            // percent
  std::array<double, 3> reflections{1, 1, 1};       // opacities
  double aura = 1;                                  // opacity
};

class ZelOrbitClock {
 public:
  explicit ZelOrbitClock(ZelOrbitState state) { restart(state); }

  // Every channel starts at 0 with the state's motion.
  void restart(ZelOrbitState state);
  // Channels whose kind changes start at `elapsed`; the others keep their start.
  void switchTo(ZelOrbitState state, time::Duration elapsed);
  ZelOrbitFrame frameAt(time::Duration elapsed) const;

  ZelOrbitState state() const { return _state; }
  // When each channel's current motion began, in seconds.
  const std::array<double, kZelOrbitChannelCount>& starts() const { return _starts; }
  // The kind of each channel's current motion; empty when the channel is still.
  const std::array<std::string_view, kZelOrbitChannelCount>& kinds() const { return _kinds; }

 private:
  // The phase in [0, 1) of a channel that moves in the current state.
  double phase(std::size_t channel, const ZelOrbitAnim& anim, double t) const;

  ZelOrbitState _state = ZelOrbitState::idle;
  std::array<double, kZelOrbitChannelCount> _starts{};
  std::array<std::string_view, kZelOrbitChannelCount> _kinds{};
};

// The values of the kind's keyframe rows at phase x (0 to 1), eased in and out between
// keyframes; empty for a kind without keyframes ("spin", "turn", "run") or an unknown one.
std::vector<double> _eval(std::string_view kind, double x);

// The drawn pieces (start, end; percent of a path counted as 100) of a dash pattern of
// `length` on and `gap` off, shifted by `offset`.
std::vector<std::pair<double, double>> _dashes(double length, double gap, double offset);

}  // namespace korvel::app
