#pragma once

// FreeActivationEntry: the free tier's activation entry of the purchase screens: a button
// (key "checkout-free-activation") labelled with the free offer ("free_entry_button" with the
// speed cap of the given limits as {rate}, or "free_entry_button_plain" without limits) and
// the subtitle under it ("free_offer_subtitle" with the limits' allowed clients as {clients},
// or "free_offer_subtitle_plain" without limits). Without an action the button is disabled.
//
//   FreeActivationEntry::create({.onPressed = openFree, .limits = props.freeLimits});

#include <functional>
#include <optional>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct FreeActivationEntryProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onPressed;
  std::optional<FreeVpnLimits> limits;
};

class FreeActivationEntry final
    : public toolkit::ui::PropsWidget<FreeActivationEntry, toolkit::ui::StatelessWidget, FreeActivationEntryProps> {
 public:
  static constexpr const char* kButtonKey = "checkout-free-activation";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
