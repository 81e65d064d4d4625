#include "app/features/nopay/end_tap/nopay_end_tap.h"

#include <algorithm>
#include <utility>

#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

bool isTestDriveRoute(const ui::Route* route) {
  return route != nullptr && route->settings().name.rfind(NopayEndTap::kRoutePrefix, 0) == 0;
}

struct State {
  std::vector<const ui::Route*> open;
  std::vector<std::string> names;
  std::optional<std::string> pendingKind;
  bool screenWasOpen = false;
  std::function<ui::NavigatorState*()> rootNavigator;
};

State& state() {
  static auto* s = new State;
  return *s;
}

void forget(const ui::Route* route) {
  State& s = state();
  for (std::size_t i = s.open.size(); i-- > 0;) {
    if (s.open[i] == route) {
      s.open.erase(s.open.begin() + static_cast<std::ptrdiff_t>(i));
      s.names.erase(s.names.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void remember(const ui::Route* route) {
  if (!isTestDriveRoute(route)) return;
  state().open.push_back(route);
  state().names.push_back(route->settings().name);
}

class RouteStack final : public ui::NavigatorObserver {
 public:
  void didPush(ui::Route& route, ui::Route*) override { remember(&route); }
  void didPop(ui::Route& route, ui::Route*) override { forget(&route); }
  void didRemove(ui::Route& route, ui::Route*) override { forget(&route); }
  void didReplace(ui::Route* newRoute, ui::Route* oldRoute) override {
    forget(oldRoute);
    remember(newRoute);
  }
};

}  // namespace

const ui::NavigatorObserverPtr& NopayEndTap::routes() {
  static const auto* observer = new ui::NavigatorObserverPtr(std::make_shared<RouteStack>());
  return *observer;
}

void NopayEndTap::setRootNavigator(std::function<ui::NavigatorState*()> rootNavigator) {
  state().rootNavigator = std::move(rootNavigator);
}

void NopayEndTap::tapped(std::string kind) {
  State& s = state();
  s.screenWasOpen = !s.open.empty();
  s.pendingKind = std::move(kind);
  if (s.screenWasOpen || !s.rootNavigator) return;
  if (ui::NavigatorState* navigator = s.rootNavigator()) {
    navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
  }
}

const std::optional<std::string>& NopayEndTap::pendingKind() { return state().pendingKind; }
bool NopayEndTap::screenWasOpen() { return state().screenWasOpen; }
std::vector<std::string> NopayEndTap::openRoutes() { return state().names; }

void NopayEndTap::reset() {
  State& s = state();
  s.open.clear();
  s.names.clear();
  s.pendingKind.reset();
  s.screenWasOpen = false;
  s.rootNavigator = nullptr;
}

}  // namespace korvel::app
