// The pending links of checkout: the free tier page and the purchase links.

#include "app/services/checkout/free_vpn_links.h"
#include "app/services/checkout/purchase_entry_uri.h"
#include "app/services/checkout/purchase_links.h"

#include <utility>

#include "lib/text/url.h"

namespace korvel::app {

toolkit::async::ValueNotifier<bool>& FreeVpnLinks::pending() {
  static auto* value = new toolkit::async::ValueNotifier<bool>(false);
  return *value;
}

bool FreeVpnLinks::accepts(std::optional<std::string_view> link) {
  if (!link) return false;
  const std::optional<text::Url> url = text::Url::parse(*link);
  return url && url->schemeLower() == "korvelvpn" && url->hostLower() == "free" && url->path().empty() &&
         !url->userInfo() && !url->portText() && url->query().value_or("").empty() &&
         url->fragment().value_or("").empty();
}

bool FreeVpnLinks::consider(std::optional<std::string_view> link) {
  if (!accepts(link)) return false;
  pending().setValue(true);
  return true;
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

bool PurchaseLinks::consider(std::optional<std::string_view> link, std::string source) {
  std::optional<PurchaseEntry> entry = purchaseEntryFromUri(link);
  if (!entry) return false;
  pending().setValue(PendingPurchaseLink{.entry = std::move(*entry), .link = std::string(*link), .source = std::move(source)});
  return true;
}

}  // namespace korvel::app
