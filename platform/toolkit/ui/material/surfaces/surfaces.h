#pragma once

// The plain surfaces: Divider (a hairline with room around it), Card (a raised rounded
// panel) and Badge (a dot or a short count on the corner of its child).
//
//   Divider::create({.indent = 16})
//   Card::create({.child = Padding::create({.padding = EdgeInsets::all(16), .child = body})})
//   Badge::create({.label = "3", .child = Icon::create({.icon = Icons::settings})})
//
// A divider is left out of the semantics tree; a badge's text is read after its child's.

#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct DividerProps {
  KeyRef key;
  double height = 16;     // the box's height; the line is centred in it
  double thickness = 1;
  double indent = 0;      // from the start edge
  double endIndent = 0;
  std::optional<Color> color;  // unset: the theme's divider colour
};

class Divider final : public PropsWidget<Divider, StatelessWidget, DividerProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

struct CardProps {
  KeyRef key;
  std::optional<Color> color;  // unset: surfaceContainerLow
  double elevation = 1;        // the shadow's blur and offset grow with it; 0 has none
  double borderRadius = 12;
  EdgeInsets margin = EdgeInsets::all(4);
  WidgetPtr child;
};

class Card final : public PropsWidget<Card, StatelessWidget, CardProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

struct BadgeProps {
  KeyRef key;
  // A short text (a count); unset shows a 6-pixel dot.
  std::optional<std::string> label;
  bool isLabelVisible = true;
  std::optional<Color> backgroundColor;  // unset: the theme's error
  std::optional<Color> textColor;        // unset: onError
  WidgetPtr child;
};

class Badge final : public PropsWidget<Badge, StatelessWidget, BadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
