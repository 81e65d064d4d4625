#pragma once

// CustomExitsSection: the custom exits of a pair route (key "best-location-custom-exits"):
// the heading and hint, one rule row per row of the controller's list, and the add tile
// ("best-location-custom-add"), which appends a row with no country and the route's exit.
//
//   CustomExitsSection::create({.controller = controller, .outcome = outcome,
//                               .entry = *route.entry, .exit = *route.exit,
//                               .ruleCountries = setup.ruleCountries, .excludedHomeCode = "DE",
//                               .owned = owned, .onChanged = rebuild})
//
// A rule row ("best-location-rule-<id>") has a delete button ("best-location-rule-remove-
// <id>"), the country field ("best-location-rule-country-<id>") and the exit field
// ("best-location-rule-exit-<id>"); a tap on a field opens the pick sheet, and a pick is
// written into the row in place. Every change of the rows calls onChanged, after which the
// page rebuilds.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/controller/location_latency.h"
#include "app/features/best_location/setup/best_location_setup.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct CustomExitsSectionProps {
  toolkit::ui::KeyRef key;
  // Holds the rows, which the section edits in place.
  std::shared_ptr<BestLocationController> controller;
  BestLocationResult outcome;
  LocationLatency entry;
  LocationLatency exit;
  std::vector<RuleCountry> ruleCountries;
  // Upper-case code left out of the country pickers (the home country while it goes
  // direct); none: nothing left out.
  std::optional<std::string> excludedHomeCode;
  // Package ids the account owns (for the exit picker's notes).
  std::set<std::string> owned;
  std::function<void()> onChanged;
};

class CustomExitsSection final
    : public toolkit::ui::PropsWidget<CustomExitsSection, toolkit::ui::StatefulWidget, CustomExitsSectionProps> {
 public:
  static constexpr const char* kKey = "best-location-custom-exits";
  static constexpr const char* kAddKey = "best-location-custom-add";
  static constexpr const char* kRuleKeyPrefix = "best-location-rule-";
  static constexpr const char* kRemoveKeyPrefix = "best-location-rule-remove-";
  static constexpr const char* kCountryKeyPrefix = "best-location-rule-country-";
  static constexpr const char* kExitKeyPrefix = "best-location-rule-exit-";
  // The height of a picker field.
  static constexpr double kFieldHeight = 46;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
