#pragma once

// FreeUnavailablePanel: why the free tier cannot be used now, with the way to a paid plan.
// When the free period ran out: its badge and title, the backend's text for it (else
// "free_period_expired_hint"), the saved route, and the shared (filled) and personal offers;
// for any other reason: the title, the reason's text (FreeVpnError::describeBlocked),
// "free_unavailable_hint" and the see-paid button.
//
//   FreeUnavailablePanel::create({.capabilities = caps, .onSeePaid = paid, .onShared = shared,
//                                 .routeLabel = savedRoute})

#include <functional>
#include <optional>
#include <string>

#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct FreeUnavailablePanelProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeVpnCapabilities> capabilities;
  // None: the capabilities' upsell.
  std::optional<FreeUpsell> upsell;
  std::function<void()> onSeePaid;
  std::function<void()> onShared;
  std::optional<std::string> routeLabel;
};

class FreeUnavailablePanel final
    : public toolkit::ui::PropsWidget<FreeUnavailablePanel, toolkit::ui::StatelessWidget, FreeUnavailablePanelProps> {
 public:
  static constexpr const char* kKey = "free-unavailable";
  static constexpr const char* kReasonKey = "free-unavailable-reason";
  static constexpr const char* kSeePaidKey = "free-see-paid";
  static constexpr const char* kExpiredSharedKey = "free-expired-shared";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
