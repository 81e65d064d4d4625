#pragma once

// SharedVpnOffer: the choice between a personal server, a cheaper shared seat and, where the
// account may take it, the free tier, on the purchase screens (key "shared-vpn-offer"). A row
// of tabs 52 high — PERSONAL, SHARED (with the discount badge) and, with a free action,
// FREE — then the chosen tariff's subtitle and fact chips, and a note when the shared tariff
// cannot be bought. Keeps no choice of its own: the caller rebuilds it. The discount comes
// from sharedDiscountPercent (subscription/slots/shared_seats.h).
//
//   SharedVpnOffer::create({.sharedSelected = shared, .sharedSelectable = canShare,
//                           .onTariff = [&](bool shared) { ... }, .onFree = chooseFree,
//                           .discountPercent = 30, .freeLimits = caps.limits})

#include <functional>
#include <optional>
#include <string>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SharedVpnOfferProps {
  toolkit::ui::KeyRef key;
  bool sharedSelected = false;
  // Overrides the other two tabs' selection.
  bool freeSelected = false;
  bool sharedSelectable = false;
  // The page sells through an app store: the wording of the unavailability note.
  bool storeCheckout = false;
  // Called with true for SHARED and false for PERSONAL; none disables both tabs.
  std::function<void(bool shared)> onTariff;
  // Its presence adds the FREE tab.
  std::function<void()> onFree;
  std::optional<int> discountPercent;
  std::optional<FreeVpnLimits> freeLimits;
};

class SharedVpnOffer final
    : public toolkit::ui::PropsWidget<SharedVpnOffer, toolkit::ui::StatelessWidget, SharedVpnOfferProps> {
 public:
  static constexpr const char* kKey = "shared-vpn-offer";
  static constexpr const char* kPersonalKey = "personal-tariff-select";
  static constexpr const char* kSharedKey = "shared-tariff-select";
  static constexpr const char* kFreeKey = "free-tariff-select";
  static constexpr const char* kDiscountKey = "shared-discount-badge";
  static constexpr const char* kSubtitleKey = "shared-vpn-subtitle";
  static constexpr const char* kChipsKey = "shared-vpn-chips";
  static constexpr const char* kNoteKey = "shared-vpn-unavailable";
  static constexpr double kTabHeight = 52;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
