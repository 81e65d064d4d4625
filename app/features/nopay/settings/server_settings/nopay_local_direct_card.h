#pragma once

// NopayLocalDirectCard: the local-direct setting of the test drive's route (sites of the
// user's own country bypass the exit): a route icon, the title with a "recommended" badge,
// the text naming the country, and a switch; while a change is applied an "applying" line
// and a spinner in place of the switch. Tinted green while on. Every input comes from the
// screen that shows it; without a handler the card is a read-only display, and `title`,
// `text` and `badge` replace the default texts.
//
//   NopayLocalDirectCard::create({.value = on, .locked = busy, .country = "Russia", .onChanged = flip})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayLocalDirectCardProps {
  toolkit::ui::KeyRef key;
  bool value = false;
  // The switch cannot be changed.
  bool locked = false;
  // A change is being applied: the applying line and the spinner.
  bool applying = false;
  // The country's name in the default text.
  std::string country;
  // Empty: read-only.
  std::function<void(bool)> onChanged;
  std::optional<std::string> title;
  std::optional<std::string> text;
  std::optional<std::string> badge;
};

class NopayLocalDirectCard final
    : public toolkit::ui::PropsWidget<NopayLocalDirectCard, toolkit::ui::StatelessWidget, NopayLocalDirectCardProps> {
 public:
  static constexpr const char* kKey = "nopay-local-direct";
  static constexpr const char* kApplyingKey = "nopay-local-direct-applying";
  static constexpr const char* kSpinnerKey = "nopay-local-direct-spinner";
  static constexpr const char* kSwitchKey = "nopay-local-direct-switch";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
