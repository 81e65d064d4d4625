#pragma once

// WidgetsBindingObserver: told about changes of the app and the view. States register
// with binding.addObserver(this) in initState and remove themselves in dispose.
//
//   class HomeState : public State<Home>, public WidgetsBindingObserver {
//     void didChangeAppLifecycleState(AppLifecycleState state) override { ... }
//   };

#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"

namespace korvel::toolkit::ui {

class WidgetsBindingObserver {
 public:
  virtual ~WidgetsBindingObserver() = default;
  virtual void didChangeAppLifecycleState(AppLifecycleState state) { (void)state; }
  // Size, device-pixel ratio, paddings or insets changed.
  virtual void didChangeMetrics() {}
  virtual void didChangeTextScaleFactor() {}
  virtual void didChangePlatformBrightness() {}
  // Animations were switched off or on for accessibility.
  virtual void didChangeAccessibilityFeatures() {}
};

}  // namespace korvel::toolkit::ui
