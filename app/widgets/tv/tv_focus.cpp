#include "app/widgets/tv/tv_focus.h"

#include "platform/toolkit/ui/widgets/effects/decorated_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::BoxDecoration TvFocus::decoration(double borderRadius) {
  return ui::BoxDecoration{
      .border = ui::Border::all(ui::BorderSide{.color = kColor, .width = kBorderWidth}),
      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(borderRadius)),
      .boxShadow = {ui::BoxShadow{
          .color = kGlowColor, .offset = {}, .blurRadius = kGlowBlurRadius, .spreadRadius = kGlowSpreadRadius}},
  };
}

ui::WidgetPtr TvFocus::wrap(ui::WidgetPtr child, bool focused, double borderRadius) {
  return ui::DecoratedBox::create({.decoration = focused ? decoration(borderRadius) : ui::BoxDecoration{},
                                   .position = ui::DecorationPosition::foreground,
                                   .child = std::move(child)});
}

bool TvFocus::isActivationKey(const ui::KeyEvent& event) {
  if (!event.isDown()) return false;
  const ui::LogicalKey key = event.logicalKey;
  return key == ui::LogicalKey::enter || key == ui::LogicalKey::numpadEnter || key == ui::LogicalKey::space ||
         key == ui::LogicalKey::select || key == TvKeys::gameButtonA;
}

}  // namespace korvel::app
