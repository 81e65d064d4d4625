#pragma once

// PurchaseRouteLine: one line naming the route a purchase is for (key
// "purchase-selected-location", announced with the label). Without legs the label alone;
// otherwise the legs in order, separated by forward arrows, each with its circular flag when
// its flag code has two letters and its name: for a route of one leg the country, " · " and
// the city when the city is set and differs from the country; else the city, or the country
// when the city is empty. One line, ellipsis.
//
//   PurchaseRouteLine::create({.route = {{"Berlin", "Germany", "de"}}, .label = tr("location")});

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PurchaseRouteLeg {
  std::string city;
  std::string country;
  std::string flag;
  friend bool operator==(const PurchaseRouteLeg&, const PurchaseRouteLeg&) = default;
};

// The name of one leg as the line shows it (`single`: the route has this leg only).
std::string purchaseRouteLegName(const PurchaseRouteLeg& leg, bool single);

struct PurchaseRouteLineProps {
  toolkit::ui::KeyRef key;
  std::vector<PurchaseRouteLeg> route;
  std::string label;
};

class PurchaseRouteLine final
    : public toolkit::ui::PropsWidget<PurchaseRouteLine, toolkit::ui::StatelessWidget, PurchaseRouteLineProps> {
 public:
  static constexpr const char* kKey = "purchase-selected-location";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
