#pragma once

// Two small controls of the home screen's cards:
//   TintedSpinner: an endless circular progress indicator over a full circle of its colour
//     at 18 % (the operation cards);
//   PrimaryPill: a gradient pill button (#4265E8 to #597CFF) at least 140 by 40 with a white
//     bold caption and the TV focus ring; disabled without onPressed (the suspended services
//     notice).
//
//   TintedSpinner::create({.size = 18, .strokeWidth = 2, .color = Color(0xFF9DB8F2)})
//   PrimaryPill::create({.caption = tr("renew"), .onPressed = renew})

#include <functional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct TintedSpinnerProps {
  toolkit::ui::KeyRef key;
  double size = 18;
  double strokeWidth = 2;
  toolkit::ui::Color color{0xFF9DB8F2};
};

class TintedSpinner final
    : public toolkit::ui::PropsWidget<TintedSpinner, toolkit::ui::StatelessWidget, TintedSpinnerProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct PrimaryPillProps {
  toolkit::ui::KeyRef key;
  std::string caption;
  std::function<void()> onPressed;
};

class PrimaryPill final : public toolkit::ui::PropsWidget<PrimaryPill, toolkit::ui::StatelessWidget, PrimaryPillProps> {
 public:
  static constexpr toolkit::ui::Color kStart{0xFF4265E8};
  static constexpr toolkit::ui::Color kEnd{0xFF597CFF};
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
