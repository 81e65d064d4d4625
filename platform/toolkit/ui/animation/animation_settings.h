#pragma once

// The process-wide "disable animations" switch (the platform's accessibility setting, or a
// test): while it is on, controllers with the normal behaviour jump straight to the end of
// every run (forward, reverse, animateTo, animateBack, fling) instead of animating. Loops
// started with repeat() are left to the views that own them, which read the switch and
// decide what still picture to show. The back end sets it from the platform; views read it.

namespace korvel::toolkit::ui {

bool animationsDisabled();
void setAnimationsDisabled(bool disabled);

// Sets the switch for a scope (a test) and restores the previous value afterwards.
class ScopedAnimationsDisabled {
 public:
  explicit ScopedAnimationsDisabled(bool disabled = true) : _previous(animationsDisabled()) {
    setAnimationsDisabled(disabled);
  }
  ~ScopedAnimationsDisabled() { setAnimationsDisabled(_previous); }
  ScopedAnimationsDisabled(const ScopedAnimationsDisabled&) = delete;
  ScopedAnimationsDisabled& operator=(const ScopedAnimationsDisabled&) = delete;

 private:
  bool _previous;
};

}  // namespace korvel::toolkit::ui
