/*
 * Wraps the shared ProtocolPill with a single protocol entry and a press callback of its own. One
 * width, computed from the title, the protocol and the surroundings, limits both the inner pill
 * and the box around it.
 */
#include "app/features/nopay/home/items/nopay_protocol_pill.h"

#include <string>
#include <utility>

#include "app/widgets/home/protocol/protocol_labels.h"
#include "app/widgets/home/protocol/protocol_pill.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/input/listener.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The context must sit below a media query, translations and a text direction. A screen 300 wide
// gives 300 - 32 = 268, so the screen limit wins over the minimum of 284.
double NopayProtocolPill::width(ui::BuildContext& context) {
  const ui::MediaQueryData& media = ui::MediaQuery::of(context);
  return protocolPillWidth({.title = ui::Localizations::of(context).tr("vpn_protocol"),
                            .items = {VPNProtocolType::korvelDraxo},
                            .screenWidth = media.size.width,
                            .textScale = media.textScaleFactor,
                            .direction = ui::Directionality::of(context)});
}

ui::WidgetPtr NopayProtocolPill::build(ui::BuildContext& context) const {
  // Either flag alone is enough to mute the pill and block its presses.
  const bool dimmed = props.dimmed || props.busy;
  const double maxWidth = width(context);
  ui::WidgetPtr pill = ProtocolPill::create(
      {.title = ui::Localizations::of(context).tr("vpn_protocol"),
       .entries = {ProtocolMenuEntry{.protocol = VPNProtocolType::korvelDraxo,
                                     .content = protocolLabel(VPNProtocolType::korvelDraxo, protocolItemStyle())}},
       .shown = selectedProtocolLabel(VPNProtocolType::korvelDraxo),
       .busy = dimmed,
       .maxWidth = maxWidth,
       // The test drive runs its one protocol: the pick changes nothing.
       .onPicked = [](VPNProtocolType) {}});
  std::function<void()> onTap = props.onTap;
  // The listener sees the pointer go down without competing for the gesture, so the pill below can
  // still open its menu on the same press. The callback is captured by value and does not depend
  // on this widget's lifetime.
  return ui::Listener::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .onPointerDown = [dimmed, onTap](const ui::PointerEvent&) {
         if (!dimmed && onTap) onTap();
       },
       .child = ui::ConstrainedBox::create(
           {.constraints = ui::BoxConstraints{.maxWidth = maxWidth}, .child = std::move(pill)})});
}

}  // namespace korvel::app
