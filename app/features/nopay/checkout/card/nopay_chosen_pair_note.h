#pragma once

// The note of the test drive's checkout card for a pair route the user asked for (an entry
// in their own country): in a rounded box, what the two services cost against one.
//
//   detail::ChosenPairNote::create({.one = "4.99 USD", .pair = "8.99 USD"})

#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct ChosenPairNoteProps {
  toolkit::ui::KeyRef key;
  // The one-route price text.
  std::string one;
  // The pair price text; shown empty when none.
  std::optional<std::string> pair;
};

class ChosenPairNote final
    : public toolkit::ui::PropsWidget<ChosenPairNote, toolkit::ui::StatelessWidget, ChosenPairNoteProps> {
 public:
  static constexpr const char* kKey = "nopay-checkout-pair";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
