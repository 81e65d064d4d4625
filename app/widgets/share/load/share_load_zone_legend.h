#pragma once

// ZoneLegend: the three zone names under the share-load bar (key "share-load-legend"), one
// row of one-line labels cut with an ellipsis, each in its zone's colour and as wide as its
// zone's share of the 0..100 scale: "share_load_zone_green" at the start with the yellow
// threshold's share, "share_load_zone_yellow" centred with the share between the thresholds,
// "share_load_zone_red_short" at the end with the rest. A zone without a share has no label.
// Thresholds outside 0 <= yellow <= red <= 100 are bounded into that order first.
//
//   ZoneLegend::create({.load = service.shareLoad})

#include <cstdint>

#include "app/models/share_load.h"
#include "app/widgets/share/load/share_load_figures.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The three shares of the legend's width, in parts of 100.
struct ZoneLegendShares {
  std::int64_t green = 0;
  std::int64_t yellow = 0;
  std::int64_t red = 0;

  static ZoneLegendShares of(const ShareLoadFigures& load);
  friend bool operator==(const ZoneLegendShares&, const ZoneLegendShares&) = default;
};

struct ZoneLegendProps {
  toolkit::ui::KeyRef key;
  ShareLoad load;
};

class ZoneLegend final : public toolkit::ui::PropsWidget<ZoneLegend, toolkit::ui::StatelessWidget, ZoneLegendProps> {
 public:
  static constexpr const char* kKey = "share-load-legend";
  // The label of a zone: "share-load-legend-green", "-yellow", "-red".
  static constexpr const char* kLabelKeyPrefix = "share-load-legend-";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
