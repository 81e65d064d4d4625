#pragma once

// TextByIconTile: a full-width settings tile at least 60 high with square corners: the
// leading badge, a 12-unit gap, then the title (bold, at most two lines) followed inline by
// the Draxo badge when given and the subtitle (at most two lines); at the end, after a
// 12-unit gap, the trailing view, or, without one and with trailingArrow, a chevron.
//
//   TextByIconTile::create({.title = tr("battery_saver"), .subtitle = tr("battery_saver_sub"),
//                           .onPressed = open, .leadingBadge = icon, .trailingArrow = true,
//                           .draxoBadge = DraxoBadge::create({})})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct TextByIconTileProps {
  toolkit::ui::KeyRef key;
  std::string title;
  std::string subtitle;
  std::function<void()> onPressed;
  toolkit::ui::WidgetPtr leadingBadge;
  toolkit::ui::WidgetPtr trailing;
  bool trailingArrow = false;
  toolkit::ui::WidgetPtr draxoBadge;
};

class TextByIconTile final
    : public toolkit::ui::PropsWidget<TextByIconTile, toolkit::ui::StatelessWidget, TextByIconTileProps> {
 public:
  static constexpr double kMinHeight = 60;
  // Between the texts and the trailing view, so that wrapped text never runs up to a switch.
  static constexpr double kTrailingGap = 12;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
