/*
 * Turns a referral summary, optional prices and the invitee discount into the plan tiles to offer,
 * keeping nothing between calls. The percent from promoPercentShown is meant to be handed to
 * inviteTariffOptions, where 0 leaves the promo prices unset.
 */
#include "app/pages/settings/referral/invite/invite_tariff_options.h"

#include <algorithm>

#include "app/services/checkout/referral/referral_record_states.h"

namespace korvel::app {

int promoPercentShown(const ReferralSummary& summary, std::optional<bool> switchOverride) {
  const std::optional<ReferralInviteePromo>& promo = summary.inviteePromo;
  if (!promo || !promo->available) return 0;
  // An override of false wins over an enabled promo, so the discount goes while that change is
  // still being saved.
  return switchOverride.value_or(promo->enabled) ? static_cast<int>(promo->percent) : 0;
}

std::vector<InviteTariffOption> inviteTariffOptions(const ReferralSummary& summary,
                                                    const std::optional<InviteTariffPrices>& prices, int percent,
                                                    bool freeInvite) {
  const auto option = [&](InviteTariff tariff, std::optional<double> price) {
    const std::string name(inviteTariffName(tariff));
    InviteTariffOption o{.tariff = tariff, .available = invitePlanAvailable(summary, name)};
    if (prices) {
      o.price = prices->format(price);
      if (percent >= 1) o.promoPrice = prices->format(price, percent);
    }
    o.comingSoon = !o.available && tariff != InviteTariff::personal && invitePlanReason(summary, name) != "sold_out";
    return o;
  };
  const std::optional<double> personal = prices ? prices->personal : std::nullopt;
  const std::optional<double> shared = prices ? prices->shared : std::nullopt;
  std::optional<double> either = personal ? personal : shared;
  // std::min needs both values: with 5 and 3 the choice plan shows 3, while a single known price
  // was already taken above.
  if (personal && shared) either = std::min(*personal, *shared);
  std::vector<InviteTariffOption> options = {option(InviteTariff::personal, personal),
                                             option(InviteTariff::shared, shared),
                                             option(InviteTariff::choice, either)};
  // Built directly rather than through option(), so the tile is available even when freeInvite
  // alone offers it.
  if (freeInvite || invitePlanAvailable(summary, "free")) {
    options.push_back({.tariff = InviteTariff::free, .available = true, .comingSoon = false});
  }
  return options;
}

}  // namespace korvel::app
