#pragma once

// NopayEndTap: taps on the test drive's end notices. `routes()` is a navigator observer that
// keeps the stack of open test-drive routes (routes named with the prefix "Nopay "); a tap
// remembers whether such a screen is open, keeps the notice's kind as the pending end tap
// and, when none is open, pops the root navigator back to its first route.
//
//   Navigator::create({.observers = {NopayEndTap::routes()}, ...});
//   NopayEndTap::tapped("end_keep");

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"

namespace korvel::app {

class NopayEndTap {
 public:
  static constexpr const char* kRoutePrefix = "Nopay ";

  static const toolkit::ui::NavigatorObserverPtr& routes();
  // The root navigator a tap pops; unset: none is popped.
  static void setRootNavigator(std::function<toolkit::ui::NavigatorState*()> rootNavigator);

  static void tapped(std::string kind);

  // The kind of the last tap, and whether a test-drive screen was open at that moment.
  static const std::optional<std::string>& pendingKind();
  static bool screenWasOpen();
  static std::vector<std::string> openRoutes();
  static void reset();
};

}  // namespace korvel::app
