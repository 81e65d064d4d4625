#include "app/pages/settings/protocol_ports/page/protocol_row.h"

#include <algorithm>
#include <vector>

#include "app/pages/settings/protocol_ports/views/port_dot.h"
#include "app/pages/settings/protocol_ports/views/port_pill.h"
#include "app/pages/settings/protocol_ports/views/port_tag.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/pages/settings/protocol_ports/views/protocol_badge.h"
#include "app/services/draxo/ports/draxo_port_plans.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

bool ProtocolRow::highlighted(const ProtocolPorts& ports, std::size_t index) {
  const PortSlot& slot = ports.currentSlots.at(index);
  if (slot.fixed) return false;
  return index >= ports.defaults.size() || !(slot == ports.defaults[index]);
}

namespace {

// The one status tag of a row, the first that applies; null for none.
ui::WidgetPtr statusTag(const ProtocolRowProps& props, const toolkit::l10n::Localizations& texts) {
  const ProtocolPorts& ports = props.ports;
  const bool draxo = ports.kind == ProtocolKind::draxo;
  if (props.applying) {
    return PortTag::create(
        {.text = texts.tr("ports_applying_row"), .color = portToneColor(PortTone::warning), .busy = true});
  }
  if (draxo && ports.currentSlots.size() == 1 && props.draxoExtraSupported) {
    return PortTag::create({.text = texts.tr("ports_draxo_can_add"), .color = portToneColor(PortTone::accent)});
  }
  if (ports.locked())
    return PortTag::create({.text = texts.tr("ports_locked"), .color = portToneColor(PortTone::neutral)});
  if (ports.isCustom() && !(draxo && ports.currentSlots.size() > 1)) {
    return PortTag::create({.text = texts.tr("ports_custom"), .color = portToneColor(PortTone::accent)});
  }
  return nullptr;
}

}  // namespace

ui::WidgetPtr ProtocolRow::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ProtocolPorts& ports = props.ports;
  const std::string kindKey(protocolKindKey(ports.kind));

  ui::WidgetList name{ui::Flexible::create({.child = ui::Text::create({.data = std::string(displayName(ports.kind)),
                                                                       .style = portTextStyle(15, ui::FontWeight::w600),
                                                                       .maxLines = 1,
                                                                       .overflow = ui::TextOverflow::ellipsis})})};
  if (props.pending) {
    name.push_back(ui::SizedBox::create({.width = 6}));
    name.push_back(PortDot::create({.key = ui::ValueKey<std::string>::make("pending-" + kindKey)}));
  }

  ui::WidgetList pills;
  for (std::size_t i = 0; i < ports.currentSlots.size(); ++i) {
    pills.push_back(PortPill::create({.slot = ports.currentSlots[i], .highlight = highlighted(ports, i)}));
  }
  if (ports.kind == ProtocolKind::draxo) {
    if (DraxoPortPlans::isDraxoOnlyPort22(props.serviceId)) {
      pills.push_back(
          PortTag::create({.text = texts.tr("ports_draxo_only22_tag"), .color = portToneColor(PortTone::warning)}));
    } else {
      for (int port : DraxoPortPlans::getDraxoActiveFallbackPorts(props.serviceId)) {
        const bool taken = std::any_of(ports.currentSlots.begin(), ports.currentSlots.end(),
                                       [port](const PortSlot& slot) { return slot.port == port; });
        if (taken) continue;
        pills.push_back(PortPill::create({.slot = PortSlot{.port = port, .end = port, .protos = {PortProto::tcp}}}));
      }
    }
  }
  if (ui::WidgetPtr tag = statusTag(props, texts)) pills.push_back(std::move(tag));

  const bool rtl = ui::Directionality::maybeOf(context) == ui::TextDirection::rtl;
  const bool enabled = static_cast<bool>(props.onTap);
  ui::WidgetPtr body = ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           ProtocolBadge::create({.kind = ports.kind, .size = 40}),
           ui::SizedBox::create({.width = 12}),
           ui::Expanded::create(
               {.child = ui::Column::create(
                    {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                     .children = {ui::Row::create({.children = std::move(name)}), ui::SizedBox::create({.height = 2}),
                                  ui::Text::create(
                                      {.data = texts.tr("ports_desc_" + kindKey),
                                       .style = portTextStyle(12.5, ui::FontWeight::w400, ui::Color{0xA6FFFFFF}),
                                       .maxLines = 1,
                                       .overflow = ui::TextOverflow::ellipsis}),
                                  ui::SizedBox::create({.height = 8}),
                                  ui::Wrap::create({.spacing = 6,
                                                    .runSpacing = 6,
                                                    .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                                    .children = std::move(pills)})}})}),
           ui::SizedBox::create({.width = 8}),
           ui::Icon::create({.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight,
                             .size = 22,
                             .color = enabled ? ui::Color{0xB3FFFFFF} : ui::Color{0x33FFFFFF}}),
       }});
  return TvFocusRing::create({.key = props.key ? ui::KeyRef() : ui::ValueKey<std::string>::make("proto-" + kindKey),
                              .borderRadius = 12,
                              .child = ui::TextButton::create(
                                  {.onPressed = props.onTap,
                                   .style = {.backgroundColor = ui::Color{0x00000000},
                                             .foregroundColor = ui::Color{0xFFFFFFFF},
                                             .cornerRadius = 12,
                                             .padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})},
                                   .child = std::move(body)})});
}

}  // namespace korvel::app
