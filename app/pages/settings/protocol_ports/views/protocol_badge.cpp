/*
 * Maps a protocol kind to letters and to two colours through two separate switches, then paints
 * them as a square. Both lookups are free functions and need no widget. build() derives corner
 * radius and text size from the one size in props, so the badge keeps its proportions. A new kind
 * needs a case in both switches, or it gets no letters and the fallback colours.
 */
#include "app/pages/settings/protocol_ports/views/protocol_badge.h"

#include <string>

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The views point at string literals, which live as long as the program, so a caller may keep
// them. No two kinds share letters: V, V2 and Vm keep the three closest apart.
std::string_view protocolBadgeLetters(ProtocolKind kind) {
  // Without a default label, compilers that check enum switches can point out a missing kind. A
  // value outside the list reaches the return after the switch.
  switch (kind) {
    case ProtocolKind::draxo:
      return "D";
    case ProtocolKind::korvel:
      return "K";
    case ProtocolKind::vless:
      return "V";
    case ProtocolKind::vlessXhttp:
      return "V2";
    case ProtocolKind::hysteria:
      return "H2";
    case ProtocolKind::wireguard:
      return "WG";
    case ProtocolKind::openvpn:
      return "O";
    case ProtocolKind::shadowsocks:
      return "SS";
    case ProtocolKind::vmess:
      return "Vm";
    case ProtocolKind::lightway:
      return "LW";
    case ProtocolKind::ikev2:
      return "IK";
  }
  return "";
}

std::pair<ui::Color, ui::Color> protocolBadgeGradient(ProtocolKind kind) {
  switch (kind) {
    case ProtocolKind::draxo:
      return {ui::Color{0xFF8A5CFF}, ui::Color{0xFF4F7BFF}};
    case ProtocolKind::korvel:
      return {ui::Color{0xFF2EC4B6}, ui::Color{0xFF1E88E5}};
    case ProtocolKind::vless:
      return {ui::Color{0xFF3D7BFF}, ui::Color{0xFF2A4FD8}};
    case ProtocolKind::vlessXhttp:
      return {ui::Color{0xFF5B6CFF}, ui::Color{0xFF3A3FC8}};
    case ProtocolKind::hysteria:
      return {ui::Color{0xFFFF8A4C}, ui::Color{0xFFE0553A}};
    case ProtocolKind::wireguard:
      return {ui::Color{0xFFE5484D}, ui::Color{0xFFB22A35}};
    case ProtocolKind::openvpn:
      return {ui::Color{0xFFF5A524}, ui::Color{0xFFD9770B}};
    case ProtocolKind::shadowsocks:
      return {ui::Color{0xFF7C8BA8}, ui::Color{0xFF55627E}};
    case ProtocolKind::vmess:
      return {ui::Color{0xFF22B8CF}, ui::Color{0xFF1287A8}};
    case ProtocolKind::lightway:
      return {ui::Color{0xFF14B8A6}, ui::Color{0xFF0F766E}};
    case ProtocolKind::ikev2:
      return {ui::Color{0xFF8C96AB}, ui::Color{0xFF5F6980}};
  }
  // The same pair as ikev2, so an unlisted value still gets a painted badge.
  return {ui::Color{0xFF8C96AB}, ui::Color{0xFF5F6980}};
}

ui::WidgetPtr ProtocolBadge::build(ui::BuildContext&) const {
  const std::string letters(protocolBadgeLetters(props.kind));
  const auto [from, to] = protocolBadgeGradient(props.kind);
  const double size = props.size;
  // At size 40, "WG" is drawn at 40 × 0.42 = 16.8, and the corner radius below is 40 × 0.3 = 12.
  const double fontSize = size * (letters.size() >= 4 ? 0.34 : 0.42);
  return ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(size * 0.3)),
                                       .gradient = ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                                                      .end = ui::Alignment::bottomRight,
                                                                      .colors = {from, to}}},
       .width = size,
       .height = size,
       .child = ui::Text::create(
           {.data = letters, .style = portTextStyle(fontSize, ui::FontWeight::w700).withHeight(1.0), .maxLines = 1})});
}

}  // namespace korvel::app
