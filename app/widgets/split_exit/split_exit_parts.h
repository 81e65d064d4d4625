#pragma once

// The building blocks of the split-exit views (the card and the strip of down exits, the
// status panel and its step rows, the rules banner, the home card of missing exits).
//
// detail::RoundIcon: a 40 x 40 circle of amber at 16 % with the icon (22) in amber.
// detail::CloseButton: the shared card close button of the given side, key "split-exit-dismiss".
// detail::PillButton: as wide as its room and `height` tall, corners of half the height, a
// 14-point bold label. The primary button with an action is filled with the blue gradient;
// any other is dark with a border. The label is white with an action and grey without;
// without an action the button is inert. It carries the TV focus ring.
// detail::splitExitText: a text of the views' font, cut with an ellipsis after maxLines.
//
//   detail::PillButton::create({.label = tr("split_exit_card_button"), .onPressed = open,
//                               .primary = true, .height = 44})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace SplitExitPalette {
inline constexpr toolkit::ui::Color amber{0xFFF5B94A};
inline constexpr toolkit::ui::Color inert{0xFF6D7F9F};
inline constexpr toolkit::ui::Color gradientStart{0xFF4265E8};
inline constexpr toolkit::ui::Color gradientEnd{0xFF597CFF};
inline constexpr toolkit::ui::Color darkFill{0xFF13233F};
inline constexpr toolkit::ui::Color darkBorder{0xFF30466B};
// The status panel's own surface.
inline constexpr toolkit::ui::Color panelFill{0xFF101B30};
}  // namespace SplitExitPalette

struct RoundIconProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
};

class RoundIcon final : public toolkit::ui::PropsWidget<RoundIcon, toolkit::ui::StatelessWidget, RoundIconProps> {
 public:
  static constexpr double kSide = 40;
  static constexpr double kIconSize = 22;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct CloseButtonProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onPressed;
  double size = 32;
};

class CloseButton final
    : public toolkit::ui::PropsWidget<CloseButton, toolkit::ui::StatelessWidget, CloseButtonProps> {
 public:
  static toolkit::ui::KeyRef dismissKey();
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct PillButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  // None: the button is disabled.
  std::function<void()> onPressed;
  bool primary = false;
  double height = 44;
};

class PillButton final : public toolkit::ui::PropsWidget<PillButton, toolkit::ui::StatelessWidget, PillButtonProps> {
 public:
  static constexpr double kLabelSize = 14;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // What the button is drawn with.
  bool filledWithGradient() const { return props.primary && static_cast<bool>(props.onPressed); }
  toolkit::ui::Color labelColour() const;
};

toolkit::ui::WidgetPtr splitExitText(std::string text, double size, toolkit::ui::Color colour,
                                     toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                     std::optional<int> maxLines = std::nullopt, double height = 0);

}  // namespace korvel::app::detail
