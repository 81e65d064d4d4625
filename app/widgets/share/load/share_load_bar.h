#pragma once

// ShareLoadBar: the load bar of a shared service, thickness t (10 in the card, 5 in the
// strip), t + 8 high. A track 4 below the top, in three segments tinted with the zone
// colours whose widths follow yellow : (red − yellow) : (100 − red); over it the fill from
// the left end, now × width kept between t and the width, in the zone's colour; and, only
// while the current load is below the 24-hour peak, a 2-wide marker at peak × width − 1
// (kept in the bar) in the peak's zone colour. Keys: "share-load-bar", "share-load-fill",
// "share-load-peak".
//
//   ShareLoadBar::create({.load = load, .thickness = 10})

#include <optional>

#include "app/models/share_load.h"
#include "app/widgets/share/load/share_load_figures.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The bar's geometry for a width, apart from drawing it.
struct ShareLoadBarShape {
  double height = 0;
  // The track's three segment widths (green, yellow, red).
  double segments[3] = {0, 0, 0};
  double fillWidth = 0;
  // The peak marker's left edge; none when no marker is drawn.
  std::optional<double> peakX;

  static ShareLoadBarShape of(const ShareLoadFigures& load, double width, double thickness);
};

struct ShareLoadBarProps {
  toolkit::ui::KeyRef key;
  ShareLoad load;
  double thickness = 10;
};

class ShareLoadBar final : public toolkit::ui::PropsWidget<ShareLoadBar, toolkit::ui::StatelessWidget, ShareLoadBarProps> {
 public:
  static constexpr const char* kBarKey = "share-load-bar";
  static constexpr const char* kFillKey = "share-load-fill";
  static constexpr const char* kPeakKey = "share-load-peak";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
