#pragma once

// NopayCountryChip: the quiz's pill naming the user's country: a pill 30 high with the round
// flag and "quiz_country" (or "quiz_country_unknown" without a name), on one line.
//
//   NopayCountryChip::create({.code = "RU", .country = "Russia"})

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayCountryChipProps {
  toolkit::ui::KeyRef key;
  std::string code;
  std::string country;
};

class NopayCountryChip final
    : public toolkit::ui::PropsWidget<NopayCountryChip, toolkit::ui::StatelessWidget, NopayCountryChipProps> {
 public:
  static constexpr double kHeight = 30;
  static constexpr const char* kKey = "nopay-quiz-country-chip";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
