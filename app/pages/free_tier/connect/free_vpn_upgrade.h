#pragma once

// The free page's ways to the paid plans: the shared order (with the upsell's exit, else the
// route's exit), the personal order (the trial when the upsell offers one), the personal order
// with a promo code, and the location picker for a personal server. Each records
// "free_upsell_click" with the page's placement and the target; the purchase source is
// "free_page_" followed by the target.
//
//   upgrade(page, true, "period_shared");      // the shared order
//   upgrade(page, false, "error_compare");     // the location picker
//   upgradePersonal(page, "trial");

#include <string>

#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "app/services/checkout/purchase_entry.h"

namespace korvel::app {

// The shared order's entry: the upsell's exit country and city, else those of the route's
// exit; the upsell's default term (12 without) and promo code; an unpaid order resumed
// first; on the free route while no exit country is known.
PurchaseEntry sharedEntry(const FreeVpnPageState& page);

void upgrade(FreeVpnPageState& page, bool shared, const std::string& target);
void upgradePersonal(FreeVpnPageState& page, const std::string& target);
void upgradePersonalWithPromo(FreeVpnPageState& page, const std::string& promo, const std::string& target);

}  // namespace korvel::app
