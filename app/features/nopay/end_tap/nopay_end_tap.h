#pragma once

// NopayEndTap: taps on the test drive's end notices, process-wide. A tap parks the notice's
// kind as the pending tap (a later tap replaces one not yet taken), remembers whether a
// purchase page was open and, when none was, pops the root navigator back to its first route
// so that the home page is on top. The home screen listens to `pending()` and `take()`s it.
//
//   NopayEndTap::setRootNavigator([] { return rootKey->currentState<NavigatorState>(); });
//   Navigator::create({.observers = {NopayEndTap::routes()}, ...});
//   NopayEndTap::tapped("end_keep");
//   if (auto kind = NopayEndTap::take()) ...

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/end_tap/nopay_route_stack.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

// The kind of the tapped notice not yet taken. Every tap notifies, also one repeating the
// kind that is still pending, so a listener that did not take it yet hears it again.
class NopayPendingTap final : public toolkit::async::ChangeNotifier {
 public:
  const std::optional<std::string>& value() const { return _kind; }

 private:
  friend class NopayEndTap;
  std::optional<std::string> _kind;
};

class NopayEndTap {
 public:
  static NopayPendingTap& pending();
  static const std::shared_ptr<NopayRouteStack>& routes();
  // The root navigator a tap pops; unset or none: nothing is popped.
  static void setRootNavigator(std::function<toolkit::ui::NavigatorState*()> rootNavigator);

  static void tapped(std::string kind);
  // The pending kind, cleared.
  static std::optional<std::string> take();
  // A purchase page was open when the last notice was tapped.
  static bool tappedInPurchase();

  // Forgets the pending tap, the routes and the navigator (tests).
  static void reset();
};

}  // namespace korvel::app
