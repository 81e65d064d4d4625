#pragma once

// The share-load card's hourly chart (key "share-load-chart"): one bar per hour of the load's
// hourly series, oldest at the left, all equally wide with 1.2 of space on either side,
// standing on one baseline in a band 54 high, corners of radius 2. An hour without a value
// (below 0) is a bar 2 high in the card's own background, so it reads as a gap; any other
// value v is clamp(v, 3, 100) / 100 of the band high, in its zone's colour at 85 % opacity.
// Under the left end "share_load_chart_from", under the right end "share_load_chart_now".
//
//   detail::HourlyChart::create({.load = props.load, .background = kCardBackground})

#include <cstdint>
#include <string>

#include "app/models/share_load.h"
#include "app/widgets/share/load/share_load_figures.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

// How one hour is drawn.
struct HourlyBar {
  double height = 0;
  toolkit::ui::Color color;
  friend bool operator==(const HourlyBar&, const HourlyBar&) = default;
};

struct HourlyChartProps {
  toolkit::ui::KeyRef key;
  ShareLoad load;
  // The card's own background, which an hour without a value takes.
  toolkit::ui::Color background;
};

class HourlyChart final : public toolkit::ui::PropsWidget<HourlyChart, toolkit::ui::StatelessWidget, HourlyChartProps> {
 public:
  static constexpr const char* kKey = "share-load-chart";
  static constexpr double kBandHeight = 54;
  static constexpr double kBarGap = 1.2;
  static constexpr double kGapBarHeight = 2;
  static constexpr double kBarOpacity = 0.85;
  // The bar of the hour at `index` (oldest first): "share-load-hour-0", ...
  static std::string barKey(std::size_t index) { return "share-load-hour-" + std::to_string(index); }
  static HourlyBar barOf(const ShareLoadFigures& load, std::int64_t value, toolkit::ui::Color background);

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
