#include "app/features/nopay/end_tap/nopay_route_stack.h"

#include <algorithm>
#include <array>

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr std::array<std::string_view, 3> kPurchasePages = {"Subscription Page", "Add New Server Page",
                                                            "Gift Purchase Page"};

}  // namespace

bool NopayRouteStack::isPurchasePage(std::string_view name) {
  return std::find(kPurchasePages.begin(), kPurchasePages.end(), name) != kPurchasePages.end();
}

void NopayRouteStack::didPush(ui::Route& route, ui::Route*) {
  forget(&route);
  _routes.push_back({&route, route.weak_from_this()});
}

void NopayRouteStack::didPop(ui::Route& route, ui::Route*) { forget(&route); }

void NopayRouteStack::didRemove(ui::Route& route, ui::Route*) { forget(&route); }

void NopayRouteStack::didReplace(ui::Route* newRoute, ui::Route* oldRoute) {
  if (newRoute == nullptr) {
    forget(oldRoute);
    return;
  }
  forget(newRoute);
  Entry entry{newRoute, newRoute->weak_from_this()};
  auto old = std::find_if(_routes.begin(), _routes.end(), [&](const Entry& e) { return e.identity == oldRoute; });
  if (old == _routes.end()) {
    _routes.push_back(std::move(entry));
  } else {
    *old = std::move(entry);
  }
}

void NopayRouteStack::forget(const ui::Route* route) {
  std::erase_if(_routes, [&](const Entry& e) { return e.identity == route; });
}

void NopayRouteStack::prune() {
  std::erase_if(_routes, [](const Entry& e) {
    std::shared_ptr<ui::Route> route = e.route.lock();
    return !route || !route->isActive();
  });
}

bool NopayRouteStack::has() {
  prune();
  return std::any_of(_routes.begin(), _routes.end(), [](const Entry& e) {
    std::shared_ptr<ui::Route> route = e.route.lock();
    return route && isPurchasePage(route->settings().name);
  });
}

std::vector<std::string> NopayRouteStack::names() {
  prune();
  std::vector<std::string> out;
  for (const Entry& e : _routes) {
    if (std::shared_ptr<ui::Route> route = e.route.lock()) out.push_back(route->settings().name);
  }
  return out;
}

}  // namespace korvel::app
