#include "app/pages/settings/server_settings/operations/action_button.h"

#include <limits>
#include <utility>

#include "app/widgets/indicators.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/text_by_icon_button.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kButtonHeight = 52;

ui::KeyRef keyOf(const std::string& name) {
  if (name.empty()) return nullptr;
  return ui::ValueKey<std::string>::make(name);
}

}  // namespace

ui::WidgetPtr serverActionButton(ServerActionButton button) {
  if (button.loading) {
    return ui::SizedBox::create({.key = keyOf(button.key.empty() ? std::string() : button.key + "-loading"),
                                 .height = kButtonHeight,
                                 .child = ui::Center::create({.child = PrimaryLoading::create({.side = 28})})});
  }
  return TextByIconButton::create({.key = keyOf(button.key),
                                   .label = std::move(button.label),
                                   .onPressed = std::move(button.onPressed),
                                   .width = std::numeric_limits<double>::infinity(),
                                   .height = kButtonHeight,
                                   .fontSize = 15,
                                   .leadingAsset = std::move(button.asset),
                                   .backgroundColor = button.danger ? kDangerFill : kActionFill,
                                   .borderColor = button.danger ? kDangerBorder : kActionBorder,
                                   .fit = true});
}

ui::WidgetPtr serverStatusLine(const std::string& key, const std::string& text, ui::Color color) {
  return ui::Text::create({.key = keyOf(key),
                           .data = text,
                           .style = ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = 13},
                           .textAlign = ui::TextAlign::center});
}

ui::WidgetPtr serverActionColumn(ui::WidgetList children, double gap) {
  ui::WidgetList laid;
  for (ui::WidgetPtr& child : children) {
    if (!child) continue;
    if (!laid.empty()) laid.push_back(ui::SizedBox::create({.height = gap}));
    laid.push_back(std::move(child));
  }
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(laid)});
}

}  // namespace korvel::app
