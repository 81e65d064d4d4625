#pragma once

// ShareLoadCard: how loaded a shared service is, in full (key "share-load-card"). Title row
// (speed icon, "share_load_title" or "share_load_title_at" with the location, the zone pill
// "share-load-zone" when measured); when measured the current load in large type with the
// peak beside it, the load bar, the zone legend (ZoneLegend) and the zone's advice, else
// "share_load_measuring"; the guest line; SharingCapacity; with the chart flag, a measured
// load and an hourly history, "share_load_chart_title" and the hourly chart
// ("share-load-chart", detail::HourlyChart); and, measured and not green, the buy button "share-load-buy" (red in
// the red zone, the primary blue in the yellow one; disabled without an action). The border
// takes the zone colour when measured and not green.
//
//   ShareLoadCard::create({.load = load, .locationName = "Amsterdam", .onBuyMore = buyMore,
//                          .showHourlyChart = true})

#include <functional>
#include <optional>
#include <string>

#include "app/models/share_load.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ShareLoadCardProps {
  toolkit::ui::KeyRef key;
  ShareLoad load;
  // Names the service in the title; none or empty: the plain title.
  std::optional<std::string> locationName;
  // Empty: the buy button is disabled.
  std::function<void()> onBuyMore;
  bool showHourlyChart = false;
};

class ShareLoadCard final
    : public toolkit::ui::PropsWidget<ShareLoadCard, toolkit::ui::StatelessWidget, ShareLoadCardProps> {
 public:
  static constexpr const char* kCardKey = "share-load-card";
  static constexpr const char* kBuyMoreKey = "share-load-buy";
  static constexpr const char* kZoneKey = "share-load-zone";
  static constexpr const char* kNowKey = "share-load-now";
  static constexpr const char* kAdviceKey = "share-load-advice";
  static constexpr const char* kMeasuringKey = "share-load-measuring";
  static constexpr const char* kPeopleKey = "share-load-people";
  static constexpr const char* kChartKey = "share-load-chart";
  // The card's own fill, which the hourly chart's hours without a value take.
  static constexpr toolkit::ui::Color kBackground = KorvelPalette::darkSurface.withOpacity(0.85);
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
