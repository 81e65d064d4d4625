#pragma once

// PersonalOffer: the personal plan's call to action beside the free tier, as a label and
// whether it is the trial, and personalOfferFor, which picks it from the free tier's upsell
// and the alternative a link asks for; sharedOfferLabel, the shared plan's call to action.
//
//   PersonalOffer offer = personalOfferFor(texts, upsell, UpsellAlt::personal);
//   button(offer.label, [=] { openPurchaseEntry(context, offer.entry(), "announcement_alt"); });

#include <optional>
#include <string>

#include "app/models/free_tier/free_upsell.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/checkout/upsell_alt.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct PersonalOffer {
  // Already translated.
  std::string label;
  bool trial = false;

  // The personal tab, a trial when the offer is the trial, no renewal, on the free tier's
  // route (so the purchase flow presets the upsell's exit).
  PurchaseEntry entry() const;

  friend bool operator==(const PersonalOffer&, const PersonalOffer&) = default;
};

// The trial ("free_period_cta_personal_trial") when the upsell offers one and `alt` is
// absent or the trial; else the personal plan with its monthly price
// ("free_period_cta_personal_price" with "price") when the upsell has a price to show, else
// without ("free_period_cta_personal").
PersonalOffer personalOfferFor(const toolkit::l10n::Localizations& texts, const std::optional<FreeUpsell>& upsell,
                               std::optional<UpsellAlt> alt = std::nullopt);

// The shared plan's call to action: "free_period_cta_shared_year" with "price" = the upsell's
// yearly shared price when it has one to show, else "free_period_cta_shared".
std::string sharedOfferLabel(const toolkit::l10n::Localizations& texts, const std::optional<FreeUpsell>& upsell);

}  // namespace korvel::app
