#pragma once

// Theme: hands a ThemeData to everything below; controls read it with Theme::of.
//
//   Theme::create({.data = ThemeData::fromSeed(seed, Brightness::dark), .child = app})
//   const ThemeData& theme = Theme::of(context);     // rebuilds when the theme changes
//
// Without a Theme above, of() answers ThemeData::fallback().

#include "platform/toolkit/ui/material/theme/theme_data.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"

namespace korvel::toolkit::ui {

struct ThemeProps {
  KeyRef key;
  ThemeData data;
  WidgetPtr child;
};

class Theme final : public PropsWidget<Theme, InheritedWidget, ThemeProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return !(static_cast<const Theme&>(oldWidget).props.data == props.data);
  }
  static const ThemeData& of(BuildContext& context);
};

}  // namespace korvel::toolkit::ui
