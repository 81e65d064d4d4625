#pragma once

// NopayBadge: a small pill with bold green text on a faint green ground (the recommended,
// your-choice and split marks after an option's title).
//
//   NopayBadge::create({.text = npBcTr(texts, "badge_recommended")})

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayBadgeProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

class NopayBadge final : public toolkit::ui::PropsWidget<NopayBadge, toolkit::ui::StatelessWidget, NopayBadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
