// The pending links of checkout: the free tier page and the purchase links.

#include "app/services/checkout/free_vpn_links.h"
#include "app/services/checkout/purchase_links.h"

namespace korvel::app {

toolkit::async::ValueNotifier<bool>& FreeVpnLinks::pending() {
  static auto* value = new toolkit::async::ValueNotifier<bool>(false);
  return *value;
}

toolkit::async::ValueNotifier<std::optional<PendingPurchaseLink>>& PurchaseLinks::pending() {
  static auto* value = new toolkit::async::ValueNotifier<std::optional<PendingPurchaseLink>>();
  return *value;
}

std::optional<PendingPurchaseLink> PurchaseLinks::take() {
  std::optional<PendingPurchaseLink> link = pending().value();
  pending().setValue(std::nullopt);
  return link;
}

}  // namespace korvel::app
