#pragma once

// OrderPlanCard (key "order-plan-card"): the numbered picks of a route with their role in it
// (entry, main exit, further exits). A tap on a pick highlights it for changing in the picker,
// its close button removes it, and the button under the list switches the picker into adding
// a further pick (at most kMaxPlanPicks). No pick is highlighted while adding.
//
//   OrderPlanCard::create({.picks = page.picks, .selectedIndex = page.pickIndex, ...,
//                          .onSelect = [](int i) { ... }});

#include <functional>
#include <string>
#include <vector>

#include "app/models/location_pair.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct OrderPlanCardProps {
  toolkit::ui::KeyRef key;
  std::vector<LocationPair> picks;
  int selectedIndex = 0;
  bool adding = false;
  // The route starts at a service the account owns, so the first pick is the main exit.
  bool ownedEntry = false;
  std::function<std::string(const VpnCountry&)> countryLabel;
  std::function<std::string(const VpnCity&)> cityLabel;
  std::function<void(int)> onSelect;
  std::function<void(int)> onRemove;
  std::function<void()> onToggleAdd;
};

class OrderPlanCard final
    : public toolkit::ui::PropsWidget<OrderPlanCard, toolkit::ui::StatelessWidget, OrderPlanCardProps> {
 public:
  static constexpr const char* kCardKey = "order-plan-card";
  // Rows "order-plan-pick-<index>", remove buttons "order-plan-remove-<index>".
  static constexpr const char* kPickKeyPrefix = "order-plan-pick-";
  static constexpr const char* kRemoveKeyPrefix = "order-plan-remove-";
  static constexpr const char* kAddKey = "order-plan-add";
  static constexpr int kMaxPlanPicks = 20;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The translation key of the role of the pick at `index`: "best_location_plan_entry",
  // "best_location_plan_main" or "best_location_plan_exit".
  static std::string roleKey(int index, bool ownedEntry);
};

}  // namespace korvel::app
