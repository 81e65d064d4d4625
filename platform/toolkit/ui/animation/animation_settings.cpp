#include "platform/toolkit/ui/animation/animation_settings.h"

#include <atomic>

namespace korvel::toolkit::ui {

namespace {
// Atomic: the back end may learn of the platform setting on another thread.
std::atomic<bool> gAnimationsDisabled{false};
}  // namespace

bool animationsDisabled() { return gAnimationsDisabled.load(std::memory_order_relaxed); }

void setAnimationsDisabled(bool disabled) { gAnimationsDisabled.store(disabled, std::memory_order_relaxed); }

}  // namespace korvel::toolkit::ui
