#pragma once

// The route box of the last-minute sheet: the tested exit with its round flag, a line with
// the pair's entry and the local-direct country where they apply, and on the other side the
// monthly price of keeping it with how many VPN services that is.
//
//   if (std::optional<NopayPriceLine> price = nopayLastMinutePrice(view)) keepLabel += npPrice(texts, *price);
//   column.push_back(nopayLastMinuteRouteBox(texts, view));

#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/price/nopay_price_line.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr const char* kNopayLastRouteKey = "nopay-last-route";
inline constexpr const char* kNopayLastRouteDetailKey = "nopay-last-route-detail";
inline constexpr const char* kNopayLastPriceKey = "nopay-last-price";

// The monthly price of the route: the pair's for a pair route, else one service's; none
// without prices or when that price is unknown.
std::optional<NopayPriceLine> nopayLastMinutePrice(const NopayHomeView& view);

// The entry part ("row_entry") for a pair and the direct part ("check_direct") for local
// direct, joined by " · "; none when neither applies.
std::optional<std::string> nopayLastMinuteDetail(const toolkit::l10n::Localizations& texts, const NopayHomeView& view);

toolkit::ui::WidgetPtr nopayLastMinuteRouteBox(const toolkit::l10n::Localizations& texts, const NopayHomeView& view);

}  // namespace korvel::app
