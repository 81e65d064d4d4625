#pragma once

// ZelReviewDetails: the detail lines of an assistant action card, "<field>: <value>" each:
// the protocol of a protocol switch; for a route configuration the preset, destination,
// entry and others names; for every other kind the amount, currency, payment method, label,
// current location and destination that the action's parameters carry as texts or numbers
// (a payment method only when the app knows it), then the term as a duration. A location
// change priced per renewal period shows its amount last as the renewal amount, followed by
// "charge now: 0" when nothing is charged now.
//
//   ZelReviewDetails::create({.parameters = action.parameters, .kind = action.kind})
//   ZelReviewDetails::build(texts, parameters, kind)   // the lines
//   ZelReviewDetails::_duration(texts, parameters)     // "3 months", or none

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ZelReviewDetailsProps {
  toolkit::ui::KeyRef key;
  json::Json parameters = json::Json::object();
  std::string kind;
};

class ZelReviewDetails final
    : public toolkit::ui::PropsWidget<ZelReviewDetails, toolkit::ui::StatelessWidget, ZelReviewDetailsProps> {
 public:
  using PropsWidget::PropsWidget;

  static std::vector<std::string> build(const toolkit::l10n::Localizations& texts, const json::Json& parameters,
                                        const std::string& kind);
  // The "term" (a positive integer) in the "period" (day, week, month or year, either
  // number) as "zel_duration.<unit>.<plural form>".
  static std::optional<std::string> _duration(const toolkit::l10n::Localizations& texts,
                                              const json::Json& parameters);

  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
