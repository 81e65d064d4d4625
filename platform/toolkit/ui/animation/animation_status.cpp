#include "platform/toolkit/ui/animation/animation_status.h"

namespace korvel::toolkit::ui {

const char* toString(AnimationStatus status) {
  switch (status) {
    case AnimationStatus::dismissed:
      return "dismissed";
    case AnimationStatus::forward:
      return "forward";
    case AnimationStatus::reverse:
      return "reverse";
    case AnimationStatus::completed:
      return "completed";
  }
  return "unknown";
}

}  // namespace korvel::toolkit::ui
