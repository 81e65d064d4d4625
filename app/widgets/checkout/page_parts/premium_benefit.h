#pragma once

// PremiumBenefit: one line of the premium benefits: the icon asset at 18 by 18, then the
// label (wrapping). The purchase page shows three, kPremiumBenefits.
//
//   for (const auto& [label, icon] : kPremiumBenefits) PremiumBenefit::create({.label = tr(label), .icon = icon});

#include <array>
#include <string>
#include <utility>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The purchase page's benefits: the text key and the icon asset of each.
inline constexpr std::array<std::pair<const char*, const char*>, 3> kPremiumBenefits{{
    {"super_fast_connection", "assets/images/buttons/subscribtion/icon_1.png"},
    {"personal_secure_server", "assets/images/buttons/subscribtion/icon_3.png"},
    {"available_to_share", "assets/images/buttons/subscribtion/icon_4.png"},
}};

struct PremiumBenefitProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::string icon;
};

class PremiumBenefit final
    : public toolkit::ui::PropsWidget<PremiumBenefit, toolkit::ui::StatelessWidget, PremiumBenefitProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
