#include "app/features/nopay/end_tap/nopay_end_tap.h"

#include <utility>

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

struct State {
  bool tappedInPurchase = false;
  std::function<ui::NavigatorState*()> rootNavigator;
};

State& state() {
  static auto* s = new State;
  return *s;
}

}  // namespace

NopayPendingTap& NopayEndTap::pending() {
  static auto* p = new NopayPendingTap;
  return *p;
}

const std::shared_ptr<NopayRouteStack>& NopayEndTap::routes() {
  static const auto* stack = new std::shared_ptr<NopayRouteStack>(std::make_shared<NopayRouteStack>());
  return *stack;
}

void NopayEndTap::setRootNavigator(std::function<ui::NavigatorState*()> rootNavigator) {
  state().rootNavigator = std::move(rootNavigator);
}

void NopayEndTap::tapped(std::string kind) {
  State& s = state();
  s.tappedInPurchase = routes()->has();
  pending()._kind = std::move(kind);
  pending().notifyListeners();
  if (s.tappedInPurchase || !s.rootNavigator) return;
  if (ui::NavigatorState* navigator = s.rootNavigator()) {
    navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
  }
}

std::optional<std::string> NopayEndTap::take() {
  std::optional<std::string> kind = std::exchange(pending()._kind, std::nullopt);
  return kind;
}

bool NopayEndTap::tappedInPurchase() { return state().tappedInPurchase; }

void NopayEndTap::reset() {
  State& s = state();
  s.tappedInPurchase = false;
  s.rootNavigator = nullptr;
  pending()._kind.reset();
  routes()->clear();
}

}  // namespace korvel::app
