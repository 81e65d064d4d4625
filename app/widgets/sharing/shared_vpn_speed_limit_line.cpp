/*
 * Shows the limit that applies to one shared service, or takes no room when there is none. The
 * state keeps no copy of the limit: it listens to the shared incoming limits, and each notice
 * leads to a rebuild that looks the limit up again.
 */
#include "app/widgets/sharing/shared_vpn_speed_limit_line.h"

#include <optional>

#include "app/services/speed_limits/incoming_speed_limits.h"
#include "app/services/speed_limits/speed_limit_value_text.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class SharedVpnSpeedLimitLineState final : public ui::State<SharedVpnSpeedLimitLine> {
 public:
  // Listens before asking for the refresh, so that a change announced while the refresh runs is
  // not missed. A shareId of 0, the default, starts no refresh.
  void initState() override {
    _listener = IncomingSpeedLimits::limits().addListener([this] {
      if (mounted()) setState();
    });
    if (widget().props.shareId > 0) IncomingSpeedLimits::refresh();
  }

  // The listener holds a bare this, so it must be removed before the state is destroyed.
  void dispose() override { IncomingSpeedLimits::limits().removeListener(_listener); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const SharedVpnSpeedLimitLineProps& props = widget().props;
    const std::optional<SpeedLimitValue> limit = IncomingSpeedLimits::of(props.shareId, props.serviceId);
    if (!limit) return ui::SizedBox::shrink();
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::string value =
        speedLimitValueText(limit->downloadKbps, limit->uploadKbps, texts.tr("speed_limit_unlimited"));
    // The key is made from the service id: service "42" gives "shared-vpn-speed-limit-42".
    return BodySimpleText::create({.key = ui::ValueKey<std::string>::make("shared-vpn-speed-limit-" + props.serviceId),
                                   .text = texts.tr("speed_limit_owner_limited", {{"value", value}}),
                                   .color = KorvelPalette::muted,
                                   .fontSize = 12,
                                   .maxLines = 1});
  }

 private:
  toolkit::async::ChangeNotifier::ListenerId _listener{};
};

}  // namespace

std::shared_ptr<ui::StateBase> SharedVpnSpeedLimitLine::createState() const {
  return std::make_shared<SharedVpnSpeedLimitLineState>();
}

}  // namespace korvel::app
