#include "app/widgets/sharing/shared_vpn_speed_limit_line.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr SharedVpnSpeedLimitLine::build(ui::BuildContext& context) const {
  const std::optional<std::string> limit = props.shareId > 0 ? limitText() : std::nullopt;
  if (!limit) return ui::SizedBox::shrink();
  return BodySimpleText::create(
      {.key = ui::ValueKey<std::string>::make("shared-vpn-speed-limit-" + props.serviceId),
       .text = ui::Localizations::of(context).tr("speed_limit_owner_limited", {{"value", *limit}}),
       .color = KorvelPalette::muted,
       .fontSize = 12,
       .maxLines = 1});
}

}  // namespace korvel::app
