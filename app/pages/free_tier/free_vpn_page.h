#pragma once

// FreeVpnPage (route name "FREE VPN"): where a signed-in user without a paid service sets up
// and runs the free tier: the home country whose sites stay direct, the route (one exit
// abroad, or an entry at home followed by an exit), optional direct domains through the
// entry, and one button that connects or ends the free session. It also deletes the saved free
// configuration (closing with true when it can go back) and leads to the paid offers.
//
//   co_await MyNavigator::pushToRight(context, FreeVpnPage::kRouteName,
//                                     FreeVpnPage::create({.placement = "server_settings"}));
//
// `placement` names the opener ("free_page" home screen, "server_settings", "purchase_entry",
// "location_picker", "deeplink") and goes with every analytics event of the page. The state
// with the page's fields is FreeVpnPageState (state/free_vpn_page_state.h); the loading is in
// load/, the route rules in route/, the actions in connect/, what it shows in view/ and the
// lifecycle in screen/.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_location.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct FreeVpnPageProps {
  toolkit::ui::KeyRef key;
  // Items to offer first (none from a link); kept for the openers that name them.
  std::vector<std::string> recommended;
  std::string placement;
  // The scope the page works under; captured at the first load when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's own test whether the page's work is still wanted; empty counts as true.
  CurrencyTest isCurrent;
};

class FreeVpnPage final : public toolkit::ui::PropsWidget<FreeVpnPage, toolkit::ui::StatefulWidget, FreeVpnPageProps> {
 public:
  static constexpr const char* kRouteName = "FREE VPN";
  static constexpr const char* kPageKey = "free-vpn-page";
  static constexpr const char* kBackKey = "free-vpn-back";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The Russian entry for an entry city mode: of the available Russian locations (without
  // `excludeExitCityId`), the first whose city code (or, without one, the code its label
  // gives) is the mode; else the recommended entry city; else the first. None without
  // candidates.
  static std::optional<FreeVpnLocation> resolvePreferredFreeRuEntry(const std::vector<FreeVpnLocation>& locations,
                                                                    const std::string& mode,
                                                                    std::optional<std::int64_t> recommendedEntryCityId,
                                                                    std::optional<std::int64_t> excludeExitCityId = {});
};

}  // namespace korvel::app
