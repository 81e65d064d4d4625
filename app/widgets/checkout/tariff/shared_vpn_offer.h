#pragma once

// SharedVpnOffer: the tariff tabs of the purchase screens — PERSONAL, SHARED and, when the
// free tier may be chosen, FREE — with the seat discount on the shared tab and a line about
// the selected tariff. The tabs hold no choice of their own: the caller rebuilds them.
//
//   SharedVpnOffer::create({.sharedSelected = shared, .sharedSelectable = canShare,
//                           .onTariff = [&](bool shared, const std::string& placement) { ... },
//                           .onFree = chooseFree, .discountPercent = 30})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SharedVpnOfferProps {
  toolkit::ui::KeyRef key;
  bool sharedSelected = false;
  bool freeSelected = false;
  // The SHARED tab is enabled only when the shared tariff may be chosen.
  bool sharedSelectable = false;
  bool storeRoute = false;
  // Called with the tab's shared flag and the placement "checkout"; none: the tabs are disabled.
  std::function<void(bool shared, const std::string& placement)> onTariff;
  // A FREE tab only with an action.
  std::function<void()> onFree;
  // The badge "−<percent>%" on the SHARED tab.
  std::optional<int> discountPercent;
};

class SharedVpnOffer final
    : public toolkit::ui::PropsWidget<SharedVpnOffer, toolkit::ui::StatelessWidget, SharedVpnOfferProps> {
 public:
  static constexpr const char* kKey = "shared-vpn-offer";
  static constexpr const char* kPersonalKey = "personal-tariff-select";
  static constexpr const char* kSharedKey = "shared-tariff-select";
  static constexpr const char* kFreeKey = "free-tariff-select";
  static constexpr const char* kDiscountKey = "shared-discount-badge";
  static constexpr const char* kNoteKey = "shared-vpn-offer-note";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
