#pragma once

// TrialStepsTimeline: what happens during a trial, as three steps joined by a vertical line:
// today (green, "trial_promise_today" — "trial_promise_today_what"), the reminder a day before
// the charge (blue, its date — "trial_promise_remind_what") and the charge (amber, its date —
// "trial_promise_charge_what" with the price and the period label). Each step is a dot, then
// its title in bold, " — " and its description. The dates are the locale's full month name
// and day, held together with no-break spaces.
//
//   TrialStepsTimeline::create({.key = key("purchase-trial-on-steps"), .chargeAt = trialEnd,
//                               .price = "4.99 USD", .period = tr(StoreTrialNotice::periodLabel("P1M"))});

#include <string>
#include <string_view>

#include "lib/time/micro_time.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// A date as the timeline writes it: full month name and day in the locale, every ordinary
// space turned into a no-break space (U+00A0) so that the date never breaks across lines.
std::string trialTimelineDate(time::MicroTime at, std::string_view locale);

// The reminder step's moment: one day before the charge.
time::MicroTime trialReminderAt(time::MicroTime chargeAt);

struct TrialStepsTimelineProps {
  toolkit::ui::KeyRef key;
  time::MicroTime chargeAt;
  std::string price;
  // The billing period's label, already translated.
  std::string period;
};

class TrialStepsTimeline final
    : public toolkit::ui::PropsWidget<TrialStepsTimeline, toolkit::ui::StatelessWidget, TrialStepsTimelineProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
