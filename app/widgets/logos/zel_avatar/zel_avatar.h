#pragma once

// ZelAvatar: the assistant's face, a round emblem that moves with what the assistant is
// doing, or its still image when animation is off.
//
//   ZelAvatar::create({.size = 32, .animate = true, .state = ZelOrbitState::listen});   // the trigger
//   ZelAvatar::create({.size = 36});                                                    // a still face
//
// It is live (painted, moving) when `animate` is set, ZelAvatar::animationsEnabled() holds
// and the screen does not ask to reduce motion; otherwise it shows the image kStillAsset
// fitted in its box. Either way the box of side `size` carries the key kKey.
//
// A live face draws at most one frame per 25 ms whatever the display rate, and none while
// the app is not in the foreground or its screen has animations disabled (a covered page);
// time keeps running meanwhile, so it comes back where the motion is by then. Going live
// starts the motion from its beginning; a new `state` blends in at the current time
// (ZelOrbitClock::switchTo).

#include <chrono>
#include <string_view>

#include "app/widgets/logos/zel_avatar/zel_orbit_state.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ZelAvatarProps {
  toolkit::ui::KeyRef key;
  double size = 32;
  bool animate = false;
  ZelOrbitState state = ZelOrbitState::idle;
};

class ZelAvatar final : public toolkit::ui::PropsWidget<ZelAvatar, toolkit::ui::StatefulWidget, ZelAvatarProps> {
 public:
  static constexpr const char* kKey = "zel_avatar";
  static constexpr const char* kStillAsset = "assets/images/logos/zel_avatar.png";
  // The shortest wait between two drawn frames of a live face.
  static constexpr std::chrono::milliseconds kFrameThrottle{25};

  // The process-wide switch (on until switched off): off, every face is still.
  static bool animationsEnabled();
  static void setAnimationsEnabled(bool enabled);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
