#pragma once

// NopayPairEntryCard: whether the test drive's route enters through the user's own or a
// neighbouring country before the exit. The title names where the entry lies (the own
// country; the named neighbouring country; a neighbouring country when its name is unknown),
// the text says what it is good for; switch, applying line and spinner as on the local-direct
// card, tinted while on.
//
//   NopayPairEntryCard::create({.value = pair, .home = false, .country = "Finland", .onChanged = flip})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayPairEntryCardProps {
  toolkit::ui::KeyRef key;
  bool value = false;
  // The entry lies in the user's own country.
  bool home = false;
  // The entry country's name; may be empty.
  std::string country;
  bool locked = false;
  bool applying = false;
  std::function<void(bool)> onChanged;
};

class NopayPairEntryCard final
    : public toolkit::ui::PropsWidget<NopayPairEntryCard, toolkit::ui::StatelessWidget, NopayPairEntryCardProps> {
 public:
  static constexpr const char* kKey = "nopay-pair-entry";
  static constexpr const char* kTitleKey = "nopay-pair-entry-title";
  static constexpr const char* kApplyingKey = "nopay-pair-entry-applying";
  static constexpr const char* kSpinnerKey = "nopay-pair-entry-spinner";
  static constexpr const char* kSwitchKey = "nopay-pair-entry-switch";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
