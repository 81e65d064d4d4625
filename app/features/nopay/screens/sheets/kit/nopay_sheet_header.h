#pragma once

// NopaySheetHeader: the first row of a test-drive sheet: a square tile tinted with the accent
// holding the icon in the accent, the title in white bold taking the rest of the row, and
// an optional trailing element.
//
//   NopaySheetHeader::create({.icon = NopaySheetIcons::history, .title = npTr(t, "used_title"),
//                             .accent = NopaySheetLook::blue})

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopaySheetHeaderProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string title;
  toolkit::ui::Color accent;
  toolkit::ui::WidgetPtr trailing;
};

class NopaySheetHeader final
    : public toolkit::ui::PropsWidget<NopaySheetHeader, toolkit::ui::StatelessWidget, NopaySheetHeaderProps> {
 public:
  static constexpr double kTile = 40;
  // The tile's tint: the accent at 18 %.
  static constexpr double kTileOpacity = 0.18;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
