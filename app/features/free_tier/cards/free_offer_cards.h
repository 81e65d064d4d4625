#pragma once

// The free tier's offers of the paid plans: the upsell card, the home screen's upgrade strip,
// and the usage offer for regular free users (the community card of a running free tunnel is
// app/features/referral_prompts/community/free_community_card.h).
// Each shows what it is given and runs the actions it is given; a button without its action
// is drawn disabled unless its rule leaves it out. The first-hour offer card is in
// free_first_hour_offer_card.h; the plan comparison (FreeTariffComparison) and its dialog
// (showFreeComparePlansDialog) in app/widgets/home/free/free_offer_dialogs.h.
//
//   FreeUpsellCard::create({.upsell = upsell, .speedMbps = 400, .onCompare = compare, ...})
//   FreeHomeUpgradeStrip::create({.onTap = open, .limits = caps.limits, .upsell = upsell})

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/features/free_tier/cards/free_first_hour_offer_card.h"
#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The selling points of the upsell card, joined with " • ": the trial (with a trial action),
// the speed, the shared plan's monthly price (when shown) and "−25% " with the annual code.
std::string freeUpsellSellingPoints(const toolkit::l10n::Localizations& texts, const std::optional<FreeUpsell>& upsell,
                                    std::int64_t speedMbps, bool withTrial);

struct FreeUpsellCardProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeUpsell> upsell;
  // The personal plan's top speed.
  std::int64_t speedMbps = FreeUIPolicy::kDefaultUpsellSpeedMbps;
  std::function<void()> onCompare;
  std::function<void()> onShared;
  std::function<void()> onPersonal;
  std::function<void()> onTrial;
};

// The selling points, "free_upsell_title", "free_upsell_text", then the buttons: with only the
// shared and personal actions one row of two halves (outlined shared, filled personal); else
// flowing: the trial filled first when given (the personal one then outlined), shared when
// given, personal, and compare last when given.
class FreeUpsellCard final
    : public toolkit::ui::PropsWidget<FreeUpsellCard, toolkit::ui::StatelessWidget, FreeUpsellCardProps> {
 public:
  static constexpr const char* kKey = "free-upsell";
  static constexpr const char* kSharedKey = "free-upsell-shared";
  static constexpr const char* kPersonalKey = "free-upsell-personal";
  static constexpr const char* kTrialKey = "free-upsell-trial";
  static constexpr const char* kCompareKey = "free-upsell-compare";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeHomeUpgradeStripProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
  std::optional<FreeVpnLimits> limits;
  std::optional<FreeUpsell> upsell;
  bool trialAvailable = false;
  std::optional<std::string> promoCode;
  std::optional<std::int64_t> discountPct;
};

// The strip's one line (Russian for "ru", else English): the days left, the speed cap, the
// unlock speed and the best offer (the trial, the shared price with the promo, the promo).
std::string freeHomeUpgradeStripLine(const toolkit::l10n::Localizations& texts, const FreeHomeUpgradeStripProps& props);

class FreeHomeUpgradeStrip final
    : public toolkit::ui::PropsWidget<FreeHomeUpgradeStrip, toolkit::ui::StatelessWidget, FreeHomeUpgradeStripProps> {
 public:
  static constexpr const char* kKey = "free-home-upgrade-strip";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeUsageUpsellCardProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onPersonal;
  std::function<void()> onShared;
  std::optional<FreeUpsell> upsell;
};

// The offer for regular free users (Russian, Chinese or English texts naming the default
// personal promo code): a filled personal button and the shared offer.
class FreeUsageUpsellCard final
    : public toolkit::ui::PropsWidget<FreeUsageUpsellCard, toolkit::ui::StatelessWidget, FreeUsageUpsellCardProps> {
 public:
  static constexpr const char* kKey = "free-usage-upsell-card";
  static constexpr const char* kPersonalKey = "free-usage-upsell-personal";
  static constexpr const char* kSharedKey = "free-usage-upsell-shared";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
