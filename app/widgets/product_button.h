#pragma once

// ProductButton: a selectable offer row: a tick image (filled when selected), the title with
// an optional sale badge behind it and the description under it, and at the end the price
// with an optional note under it. Selected: a 2-unit accent border, else a 1-unit muted one.
//
//   ProductButton::create({.title = "12 months", .price = "€39.99", .saleBadge = "-40%",
//                          .onPressed = [&] { pick(plan); }, .selected = chosen == plan})
//
// The sale badge is placed anew at every layout from the width W of the title row: its
// natural width B is its text on one line (11 units, weight 700, "Raleway") plus 14; the
// room R = W - 8 - 0.7 B; when R >= 0.4 W and R > 0 the title is limited to R and the badge
// follows after an 8-unit gap, scaled down if need be; otherwise the badge is left out.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ProductButtonProps {
  toolkit::ui::KeyRef key;
  std::string title;
  std::string price;
  std::optional<std::string> saleBadge;
  std::optional<std::string> description;
  std::optional<std::string> priceNote;
  std::function<void()> onPressed;
  bool selected = false;
  double height = 72;
};

class ProductButton final
    : public toolkit::ui::PropsWidget<ProductButton, toolkit::ui::StatelessWidget, ProductButtonProps> {
 public:
  static constexpr const char* kSelectedTick = "assets/images/buttons/checkmark_fill.png";
  static constexpr const char* kTick = "assets/images/buttons/tick.png";
  static constexpr double kRingRadius = 18;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The title's width limit when the badge of natural width `badgeWidth` fits a row of width
// `rowWidth`; none when the badge is left out.
std::optional<double> saleBadgeTitleLimit(double rowWidth, double badgeWidth);
// The badge's natural width: its text laid out on one line plus 14.
double saleBadgeNaturalWidth(const std::string& text);

}  // namespace korvel::app
