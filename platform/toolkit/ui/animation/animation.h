#pragma once

// Animation<T>: a value of type T that changes over time, with a status, observable by
// value listeners (called whenever the value may have changed, typically once a frame)
// and status listeners (called when the status changes).
//
//   auto id = animation->addListener([this] { markNeedsPaint(); });
//   animation->addStatusListener([](AnimationStatus s) { if (s == AnimationStatus::completed) ...; });
//   animation->removeListener(id);     // also allowed while the listeners are being called
//
// Animations that derive from another (curved, reversed, tweened) hand listener
// registration to their parent, so ids are only meaningful on the animation that gave them.
// Objects of the tree share animations as std::shared_ptr<Animation<T>>.

#include <cstdint>
#include <functional>

#include "platform/toolkit/ui/animation/animation_status.h"

namespace korvel::toolkit::ui {

template <class T>
class Animation {
 public:
  using ValueType = T;
  using ListenerId = std::uint64_t;
  using StatusListener = std::function<void(AnimationStatus)>;

  virtual ~Animation() = default;

  virtual T value() const = 0;
  virtual AnimationStatus status() const = 0;

  virtual ListenerId addListener(std::function<void()> listener) = 0;
  virtual void removeListener(ListenerId id) = 0;
  virtual ListenerId addStatusListener(StatusListener listener) = 0;
  virtual void removeStatusListener(ListenerId id) = 0;

  bool isDismissed() const { return status() == AnimationStatus::dismissed; }
  bool isCompleted() const { return status() == AnimationStatus::completed; }
  // Running towards either end; a controller answers whether its ticker runs.
  virtual bool isAnimating() const {
    const AnimationStatus s = status();
    return s == AnimationStatus::forward || s == AnimationStatus::reverse;
  }
  // Heading for or standing at the end.
  bool isForwardOrCompleted() const {
    const AnimationStatus s = status();
    return s == AnimationStatus::forward || s == AnimationStatus::completed;
  }
};

}  // namespace korvel::toolkit::ui
