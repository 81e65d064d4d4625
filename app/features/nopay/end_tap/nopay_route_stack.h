#pragma once

// NopayRouteStack: the routes of the root navigator, in order, as its observer sees them.
// A replacement puts the new route where the old one was (at the end when the old one is
// unknown). Routes are held weakly: a route that is gone or no longer active is dropped the
// next time the stack is asked.
//
//   Navigator::create({.observers = {NopayEndTap::routes()}, ...});
//   if (NopayEndTap::routes()->has()) ...   // a purchase page is open

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

class NopayRouteStack final : public toolkit::ui::NavigatorObserver {
 public:
  // Route names of the pages where the user is buying something.
  static bool isPurchasePage(std::string_view name);

  void didPush(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didPop(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didRemove(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didReplace(toolkit::ui::Route* newRoute, toolkit::ui::Route* oldRoute) override;

  // A purchase page is on the root navigator (after dropping routes no longer active).
  bool has();
  // The names of the routes still active, bottom first.
  std::vector<std::string> names();
  void clear() { _routes.clear(); }

 private:
  struct Entry {
    const toolkit::ui::Route* identity = nullptr;  // compared only, never dereferenced
    std::weak_ptr<toolkit::ui::Route> route;
  };
  void prune();
  void forget(const toolkit::ui::Route* route);

  std::vector<Entry> _routes;
};

}  // namespace korvel::app
