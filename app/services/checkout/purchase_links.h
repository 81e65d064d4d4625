#pragma once

// PurchaseLinks: the purchase link that waits to be opened, set by the link router; the
// root state takes it (sets none) and opens its purchase entry. A newer link replaces one
// not yet opened; nothing is stored beyond the process.
//
//   if (PurchaseLinks::consider(link, "push")) return;   // pending() holds it now

#include <optional>
#include <string>
#include <string_view>

#include "app/services/checkout/purchase_entry.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

struct PendingPurchaseLink {
  PurchaseEntry entry;
  // The link as it came; handed to the purchase flow as its promo link.
  std::string link;
  // Who handed the link in ("share_link", "push", ...).
  std::string source;

  friend bool operator==(const PendingPurchaseLink&, const PendingPurchaseLink&) = default;
};

class PurchaseLinks {
 public:
  // None at start.
  static toolkit::async::ValueNotifier<std::optional<PendingPurchaseLink>>& pending();
  // Takes the pending link: answers it and leaves none.
  static std::optional<PendingPurchaseLink> take();
  // Keeps the link's purchase entry (with the link's text and the source) as the pending
  // link and answers true; false, with nothing changed, when the link is no purchase link.
  static bool consider(std::optional<std::string_view> link, std::string source = "link");
};

}  // namespace korvel::app
