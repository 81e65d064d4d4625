#pragma once

// ShareLoadCard: the card that shows how loaded a shared service is, with its buy-more
// action (key "share-load-card"; the action "share-load-buy-more"). The load record's
// members, the hourly chart and the location line come with the sharing pages; until then
// the card shows its title, the location name when given, and the action.
//
//   ShareLoadCard::create({.load = load, .onBuyMore = buyMore, .showHourlyChart = true})

#include <functional>
#include <optional>
#include <string>

#include "app/models/share_load.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ShareLoadCardProps {
  toolkit::ui::KeyRef key;
  ShareLoad load;
  // Shown under the title; none: no location line.
  std::optional<std::string> locationName;
  // Empty: no buy-more action.
  std::function<void()> onBuyMore;
  bool showHourlyChart = false;
};

class ShareLoadCard final
    : public toolkit::ui::PropsWidget<ShareLoadCard, toolkit::ui::StatelessWidget, ShareLoadCardProps> {
 public:
  static constexpr const char* kCardKey = "share-load-card";
  static constexpr const char* kBuyMoreKey = "share-load-buy-more";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
