#pragma once

// One row of the quiz's country chooser: the round flag, the country's name, a pill naming
// the exit the test would use for it, and a check mark when it is selected. The pill is
// green-outlined when the test exits in this very country ("q1a_can_try"), else a faint one
// naming the country the test would use instead ("q1a_test_exit"); without exits there is
// none. A selected row is filled and outlined, the change animated over 200 ms.
//
//   NopayQuizCountryRow::create({.country = de, .testExit = nopayTestExitFor("DE", exits),
//                                .selected = true, .onTap = select})

#include <functional>
#include <optional>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_country.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayQuizCountryRowProps {
  toolkit::ui::KeyRef key;
  NopayQuizCountry country;
  // The exit the test would use for this country; none without exits.
  std::optional<NopayQuizExit> testExit;
  bool selected = false;
  std::function<void()> onTap;
};

class NopayQuizCountryRow final
    : public toolkit::ui::PropsWidget<NopayQuizCountryRow, toolkit::ui::StatelessWidget, NopayQuizCountryRowProps> {
 public:
  static constexpr double kHeight = 52;
  static constexpr double kBadgeMaxWidth = 190;
  // Followed by the country's code ("nopay-quiz-country-DE").
  static constexpr const char* kKeyPrefix = "nopay-quiz-country-";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
