#pragma once

// SplitDestinationField: the field that shows where the entry, a rule's targets, other
// traffic or a program preset go, and opens the destination picker when tapped.
//
//   SplitDestinationField::create({.key = key("destination-others"), .choices = rows,
//                                  .value = config.others, .enabled = !saving,
//                                  .onChanged = [&](const std::string& v) { ... },
//                                  .notChosen = config.others.empty(), .highlight = showMissing});
//
// A field whose value matches no choice shows the first choice. A tap (while enabled) opens
// the picker as a bottom sheet; a picked value (the empty one included) goes to onChanged.

#include <functional>
#include <optional>
#include <string>

#include "app/widgets/split_pickers/split_destination.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitDestinationFieldProps {
  toolkit::ui::KeyRef key;
  SplitDestinationList choices;
  std::string value;
  bool enabled = true;
  std::function<void(const std::string&)> onChanged;
  // The gear of a service row in the picker; the picker stays open.
  std::function<void(const ActiveServicePtr&)> onOpenSettings;
  // The service whose settings opened the page: its row has no gear.
  std::optional<std::string> settingsServiceId;
  // Show the placeholder ("location_split_choose_destination" and the not-chosen note), in
  // amber, or in red with highlight.
  bool notChosen = false;
  bool highlight = false;
};

class SplitDestinationField final
    : public toolkit::ui::PropsWidget<SplitDestinationField, toolkit::ui::StatelessWidget, SplitDestinationFieldProps> {
 public:
  static constexpr double kFlagSize = 18;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
