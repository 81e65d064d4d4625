#pragma once

// A subscription page state made from its props but never built: its element exists (so the
// state has its widget and counts as mounted), nothing is drawn, initState does not run and a
// rebuild only changes the fields. For the page's read-only rules, whose inputs the tests set
// field by field.
//
//   DetachedPage page({.package = packageWith({plan("m1", "10.00", 1)})});
//   page->_sharedTier = true;
//   EXPECT_TRUE(webPlans(*page).empty());

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/subscription_page.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::pricing_testing {

class DetachedPage {
 public:
  explicit DetachedPage(SubscriptionPageProps props = {})
      : _element(std::make_shared<toolkit::ui::StatefulElement>(SubscriptionPage::create(std::move(props)))) {}

  SubscriptionPageState& operator*() const { return static_cast<SubscriptionPageState&>(_element->state()); }
  SubscriptionPageState* operator->() const { return &**this; }

 private:
  std::shared_ptr<toolkit::ui::StatefulElement> _element;
};

// One price of a package as the backend sends it; with a shared-seat quote when `shared` is
// given ({"price", "currency", "available", ...} as members of that object).
inline Pricing plan(const std::string& id, const std::string& price, int term, const std::string& period = "month",
                    const std::string& currency = "USD", json::Json shared = nullptr) {
  json::Json p{{"id", id},         {"price", price},   {"currency", currency},
               {"term", std::to_string(term)}, {"period", period}, {"pricing_id", id}};
  if (!shared.is_null()) p["shared_vpn"] = std::move(shared);
  return Pricing::fromJson(p).value();
}

inline json::Json sharedQuote(const std::string& price, bool available = true, int maxQuantity = 5,
                              const std::string& currency = "USD") {
  return json::Json{{"price", price},          {"currency", currency},          {"available", available},
                    {"auto_renew_available", true}, {"trial_available", true}, {"max_quantity", maxQuantity}};
}

inline VpnPackage packageWith(std::vector<Pricing> pricing) {
  VpnPackage package;
  package.id = "501";
  package.pricing = std::move(pricing);
  return package;
}

inline std::vector<std::string> idsOf(const std::vector<Pricing>& plans) {
  std::vector<std::string> ids;
  for (const Pricing& p : plans) ids.push_back(p.pricingId);
  return ids;
}

}  // namespace korvel::app::pricing_testing
