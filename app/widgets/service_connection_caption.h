#pragma once

// ServiceConnectionCaption: the one-line caption under the selected service. First match:
//  1. a free-tier service whose capabilities are given and not ready with the blocked
//     reason "free_period_expired": "free_home_ended_short" in the warning colour, keyed
//     "free-caption-ended";
//  2. a free-tier service whose capabilities are given and not ready otherwise: the text of
//     FreeVpnError::describeBlocked, warning colour, keyed "free-caption-paused";
//  3. any other free-tier service: "free_home_caption_plain" without limits, else
//     "free_home_caption" with "rate" and "clients", followed (when the period was not
//     unlocked by a paid subscription and the days left are known) by " · " and
//     "free_period_days_left" with "left" and "total"; caption colour;
//  4. any other service: its IPv4 address, or "no_service_data", in the dim caption colour.
// Each is a centred 14-unit BodySimpleText.

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ServiceCaption {
  std::string text;
  toolkit::ui::Color color;
  // The key the caption's text bears ("free-caption-ended", "free-caption-paused"), if any.
  std::optional<std::string> key;
};

ServiceCaption serviceCaption(const ActiveService& service, const std::optional<FreeVpnCapabilities>& capabilities,
                              const toolkit::l10n::Localizations& texts);

struct ServiceConnectionCaptionProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  std::optional<FreeVpnCapabilities> capabilities;
};

class ServiceConnectionCaption final
    : public toolkit::ui::PropsWidget<ServiceConnectionCaption, toolkit::ui::StatelessWidget,
                                      ServiceConnectionCaptionProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
