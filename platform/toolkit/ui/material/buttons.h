#pragma once

// The themed buttons: filled, elevated, outlined and text buttons, the round icon button
// and the gradient pill. None paints an ink ripple: a press, hover or focus tints the
// button with a state layer of its content colour (control_states.h).
//
//   FilledButton::create({.onPressed = [&] { connect(); }, .child = Text::create({.data = tr("connect")})})
//   OutlinedButton::create({.onPressed = nullptr, .child = label})           // disabled
//   IconButton::create({.icon = Icons::close, .onPressed = close, .tooltip = tr("close")})
//   GradientPillButton::create({.gradient = {Color(0xFF3DDC84), Color(0xFF1FA463)}, .onPressed = buy, .child = label})
//
// A null onPressed shows the button disabled (onSurface at 38 % on 12 %) and it takes no
// taps, keys or focus. The content gets the button's colour and label style through a
// DefaultTextStyle, so a Text or Icon inside needs no colour of its own.
//
// For readers every kind is one button node: the text inside is its label, it says whether
// it is enabled, and only an enabled one has a tap action (and a long-press action with
// onLongPress). An icon button's tooltip is its hint; its icon says nothing unless given
// a semanticLabel.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

enum class ButtonVariant { filled, elevated, outlined, text };

// What a button may change from its variant's look.
struct ButtonStyle {
  std::optional<Color> backgroundColor;
  std::optional<Color> foregroundColor;
  std::optional<Color> borderColor;
  std::optional<double> cornerRadius;  // unset: a stadium
  std::optional<EdgeInsets> padding;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  bool operator==(const ButtonStyle&) const = default;
};

struct ButtonProps {
  KeyRef key;
  std::function<void()> onPressed;
  std::function<void()> onLongPress;
  ButtonStyle style;
  bool autofocus = false;
  WidgetPtr child;
};

// Builds the button of `variant`; the classes below fix the variant.
WidgetPtr buildButton(BuildContext& context, ButtonVariant variant, const ButtonProps& props);

template <class Self, ButtonVariant kVariant>
class VariantButton : public PropsWidget<Self, StatelessWidget, ButtonProps> {
 public:
  using PropsWidget<Self, StatelessWidget, ButtonProps>::PropsWidget;
  WidgetPtr build(BuildContext& context) const override { return buildButton(context, kVariant, this->props); }
  bool enabled() const { return static_cast<bool>(this->props.onPressed); }
};

class FilledButton final : public VariantButton<FilledButton, ButtonVariant::filled> {
 public:
  using VariantButton::VariantButton;
};
class ElevatedButton final : public VariantButton<ElevatedButton, ButtonVariant::elevated> {
 public:
  using VariantButton::VariantButton;
};
class OutlinedButton final : public VariantButton<OutlinedButton, ButtonVariant::outlined> {
 public:
  using VariantButton::VariantButton;
};
class TextButton final : public VariantButton<TextButton, ButtonVariant::text> {
 public:
  using VariantButton::VariantButton;
};

struct IconButtonProps {
  KeyRef key;
  IconData icon;
  std::function<void()> onPressed;
  double iconSize = 24;
  // The tap target's side (a circle).
  double size = 40;
  std::optional<Color> color;
  std::optional<Color> backgroundColor;
  // A localised tooltip shown on long press or hover; empty shows none.
  std::string tooltip;
  // The button's label for readers (the icon itself says nothing).
  std::string semanticLabel;
  bool autofocus = false;
};

class IconButton final : public PropsWidget<IconButton, StatelessWidget, IconButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

struct GradientPillButtonProps {
  KeyRef key;
  // Left to right (mirrored in right-to-left text); at least one colour.
  std::vector<Color> gradient;
  std::function<void()> onPressed;
  double width = 320;
  double height = 56;
  Color foregroundColor{0xFFFFFFFF};
  bool autofocus = false;
  WidgetPtr child;
};

class GradientPillButton final : public PropsWidget<GradientPillButton, StatelessWidget, GradientPillButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
