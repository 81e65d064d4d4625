#pragma once

// The home-entry question's box of what an entry at home brings: direct local (or Russian)
// sites when the start has a direct country, steadier speed, fewer blocks. Each line is an
// icon, its title in bold followed by ". " and its text.
//
//   NopayEntryBenefits::create({.key = keyed("nopay-qe-benefits"), .direct = true, .ru = true})

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayEntryBenefitsProps {
  toolkit::ui::KeyRef key;
  // The start names a direct country: its sites line comes first.
  bool direct = false;
  // The user is in Russia: the Russian wording of that line.
  bool ru = false;
};

class NopayEntryBenefits final
    : public toolkit::ui::PropsWidget<NopayEntryBenefits, toolkit::ui::StatelessWidget, NopayEntryBenefitsProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
