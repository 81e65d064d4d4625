#pragma once

// FreePeriodStatusCard: how much of the free period is left: a badge and the days left, a
// progress bar, a line on what that means, the saved route, the referral bonus and, while the
// period is not lifted by a paid purchase, the shared and personal offers.
//
//   FreePeriodStatusCard::create({.limits = *caps.limits, .onShared = shared, .onPersonal = personal,
//                                 .routeLabel = "Germany · Frankfurt", .upsell = caps.upsell})

#include <functional>
#include <optional>
#include <string>

#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The figures the card shows: the period (30 when below 1), the days left (the whole period
// when unknown), whether it ends within 7 days, and the bar's fill (full once unlocked, else
// the used share, never below 8 %).
struct FreePeriodProgress {
  bool unlocked = false;
  std::int64_t period = FreeVpnLimits::kDefaultPeriodDays;
  std::int64_t left = FreeVpnLimits::kDefaultPeriodDays;
  bool expiring = false;
  double progress = 0.08;

  static FreePeriodProgress of(const FreeVpnLimits& limits);
  bool operator==(const FreePeriodProgress&) const = default;
};

struct FreePeriodStatusCardProps {
  toolkit::ui::KeyRef key;
  FreeVpnLimits limits;
  std::function<void()> onShared;
  std::function<void()> onPersonal;
  std::optional<std::string> routeLabel;
  std::optional<FreeUpsell> upsell;
};

class FreePeriodStatusCard final
    : public toolkit::ui::PropsWidget<FreePeriodStatusCard, toolkit::ui::StatelessWidget, FreePeriodStatusCardProps> {
 public:
  static constexpr const char* kKey = "free-period-status-card";
  static constexpr const char* kSharedKey = "free-period-shared";
  static constexpr const char* kPersonalKey = "free-period-personal";
  static constexpr double kBarHeight = 7;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
