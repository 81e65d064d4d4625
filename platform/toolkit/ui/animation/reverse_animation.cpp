#include "platform/toolkit/ui/animation/reverse_animation.h"

namespace korvel::toolkit::ui {

AnimationStatus ReverseAnimation::reversed(AnimationStatus status) {
  switch (status) {
    case AnimationStatus::forward:
      return AnimationStatus::reverse;
    case AnimationStatus::reverse:
      return AnimationStatus::forward;
    case AnimationStatus::completed:
      return AnimationStatus::dismissed;
    case AnimationStatus::dismissed:
      return AnimationStatus::completed;
  }
  return status;
}

ReverseAnimation::ListenerId ReverseAnimation::addStatusListener(StatusListener listener) {
  return _parent->addStatusListener([listener = std::move(listener)](AnimationStatus s) { listener(reversed(s)); });
}

}  // namespace korvel::toolkit::ui
