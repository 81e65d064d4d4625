#pragma once

// NopayCheckChip: one route check as a small rounded label: its name and, after it, a mark of
// how it stands: a check (passed or applied), a cross (failed), a question mark (could not be
// verified) or a small spinner (no result yet; none on a quiet chip). Good, failure and muted
// colours follow the state; the name is dimmed while pending. An unverified chip explains
// itself in a tooltip and to readers.
//
//   NopayCheckChip::create({.chip = {NopayCheckCategory::localDirect, NopayChipState::ok},
//                           .countryName = "Russia"})

#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayCheckChipProps {
  toolkit::ui::KeyRef key;
  NopayChip chip;
  // The direct (home) country's name, for the home-country check.
  std::string countryName;
  // No spinner while pending.
  bool quiet = false;
};

class NopayCheckChip final
    : public toolkit::ui::PropsWidget<NopayCheckChip, toolkit::ui::StatelessWidget, NopayCheckChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
