#pragma once

// PurchaseRouteBanner (key "purchase-route-banner"): the purchase page's framed route block.
// First line: the route line with the location label and, when onChange is given, the text
// button "pending_order_card_change" ("purchase-route-change"). Second line, only with a
// direct country: its circular flag, "purchase_local_sites_direct" + ": " + its name (bright
// while localDirect is on, dimmed while off) and a switch ("purchase-local-direct") showing
// localDirect, disabled without onLocalDirectChanged.
//
//   PurchaseRouteBanner::create({.route = legs, .locationLabel = label, .directCountry = home,
//                                .localDirect = true, .onLocalDirectChanged = set, .onChange = pick});

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/widgets/checkout/page_parts/purchase_route_line.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PurchaseRouteBannerProps {
  toolkit::ui::KeyRef key;
  std::vector<PurchaseRouteLeg> route;
  std::string locationLabel;
  std::optional<DirectCountry> directCountry;
  bool localDirect = false;
  std::function<void(bool)> onLocalDirectChanged;
  std::function<void()> onChange;
};

class PurchaseRouteBanner final
    : public toolkit::ui::PropsWidget<PurchaseRouteBanner, toolkit::ui::StatelessWidget, PurchaseRouteBannerProps> {
 public:
  static constexpr const char* kKey = "purchase-route-banner";
  static constexpr const char* kChangeKey = "purchase-route-change";
  static constexpr const char* kLocalDirectKey = "purchase-local-direct";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
