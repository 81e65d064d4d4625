#pragma once

// The free tier's offer cards on the home screen: the upgrade strip under a free service, the
// upsell card, the usage offer, the first-hour offer with its countdown, and the community
// card of a running free tunnel. Each shows what it is given and runs the actions it is given.
//
//   FreeHomeUpgradeStrip::create({.onTap = open, .limits = caps.limits, .upsell = upsell, .trialOffered = true})
//   FreeUpsellCard::create({.upsell = upsell, .unlockSpeedMbps = 400, .onCompare = compare, ...})

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/features/free_tier/free_upsell.h"
#include "app/features/free_tier/free_vpn_capabilities.h"
#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The promo code the free cards show and pass on when neither the limits nor the upsell
// carry one.
inline constexpr const char* kFreeDefaultPromoCode = "FREE20";
inline constexpr std::int64_t kFreeDefaultDiscountPct = 20;

struct FreeHomeUpgradeStripProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onTap;
  std::optional<FreeVpnLimits> limits;
  std::optional<FreeUpsell> upsell;
  bool trialOffered = false;
  std::optional<std::string> promoCode;
  std::optional<std::int64_t> discountPct;
};

class FreeHomeUpgradeStrip final
    : public toolkit::ui::PropsWidget<FreeHomeUpgradeStrip, toolkit::ui::StatelessWidget, FreeHomeUpgradeStripProps> {
 public:
  static constexpr const char* kKey = "free-home-upgrade-strip";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeUpsellCardProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeUpsell> upsell;
  std::int64_t unlockSpeedMbps = 400;
  std::function<void()> onCompare;
  std::function<void()> onShared;
  std::function<void()> onPersonal;
  // The trial button shows only with an action.
  std::function<void()> onTrial;
};

class FreeUpsellCard final
    : public toolkit::ui::PropsWidget<FreeUpsellCard, toolkit::ui::StatelessWidget, FreeUpsellCardProps> {
 public:
  static constexpr const char* kKey = "free-upsell-card";
  static constexpr const char* kTrialKey = "free-upsell-trial";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeUsageUpsellCardProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onPersonal;
  std::function<void()> onShared;
  std::optional<FreeUpsell> upsell;
};

class FreeUsageUpsellCard final
    : public toolkit::ui::PropsWidget<FreeUsageUpsellCard, toolkit::ui::StatelessWidget, FreeUsageUpsellCardProps> {
 public:
  static constexpr const char* kKey = "free-usage-upsell-card";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeFirstHourOfferCardProps {
  toolkit::ui::KeyRef key;
  time::WallTime deadline{};
  // The moment the card is drawn for (the countdown's start).
  time::WallTime now{};
  std::function<void()> onPersonal;
  std::function<void()> onShared;
  // Empty: the built-in default code.
  std::string promoCode;
  // Below 1: 20.
  std::int64_t discountPct = 0;
  std::optional<FreeUpsell> upsell;
};

// Nothing once the deadline has passed.
class FreeFirstHourOfferCard final
    : public toolkit::ui::PropsWidget<FreeFirstHourOfferCard, toolkit::ui::StatelessWidget,
                                      FreeFirstHourOfferCardProps> {
 public:
  static constexpr const char* kKey = "free-first-hour-card";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeCommunityCardProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
};

// The card of a running free tunnel that invites to the free tier's community.
class FreeCommunityCard final
    : public toolkit::ui::PropsWidget<FreeCommunityCard, toolkit::ui::StatelessWidget, FreeCommunityCardProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
