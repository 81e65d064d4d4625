#pragma once

// NopayOptionCard: one choice of a flow B/C page, tappable as a whole. A tile with the icon
// (or `leading`), the bold title with an optional badge, the subtitle under it, and a radio
// mark: a filled accent circle with a check when selected, an empty ring otherwise. A
// selected card has an accent border and a tinted ground; the colours change over 200 ms.
// Readers hear a button that reports whether it is selected.
//
//   NopayOptionCard::create({.icon = AppIcons::globe, .title = t1, .subtitle = t2,
//                            .selected = pair, .onTap = choosePair, .badge = npBcTr(texts, "badge_recommended")})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayOptionCardProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string title;
  std::string subtitle;
  bool selected = false;
  std::function<void()> onTap;
  // Shown in the tile instead of the icon (a flag, say).
  toolkit::ui::WidgetPtr leading;
  std::optional<std::string> badge;
};

class NopayOptionCard final
    : public toolkit::ui::PropsWidget<NopayOptionCard, toolkit::ui::StatelessWidget, NopayOptionCardProps> {
 public:
  static constexpr double kRadius = 16;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
