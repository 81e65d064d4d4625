#pragma once

// AppBar: the standard top bar, 56 high: a leading control, the title and action buttons
// at the end, on the theme's surface (or the given colour).
//
//   AppBar::create({.leading = IconButton::create({.icon = Icons::arrowBack, .onPressed = back}),
//                   .title = Text::create({.data = tr("settings")}),
//                   .actions = {IconButton::create({.icon = Icons::search, .onPressed = search})}})
//
// The title takes the titleLarge style in the foreground colour and is placed after the
// leading control, or centred across the bar with centerTitle. The bar itself does not
// pad for the status bar; put it under a SafeArea where that matters.

#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

inline constexpr double kToolbarHeight = 56;

struct AppBarProps {
  KeyRef key;
  WidgetPtr leading;
  WidgetPtr title;
  WidgetList actions;
  bool centerTitle = false;
  std::optional<Color> backgroundColor;
  std::optional<Color> foregroundColor;
  double height = kToolbarHeight;
};

class AppBar final : public PropsWidget<AppBar, StatelessWidget, AppBarProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
