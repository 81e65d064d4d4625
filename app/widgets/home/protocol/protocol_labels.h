#pragma once

// The texts of protocols on the home screen: each kind by its display name, except Draxo,
// shown as "KorvelVPN" with the Draxo badge 3 points below; the pill's selected item in 14
// points on one line, scaled down to fit; and the pill's width from its texts.
//
//   protocolLabel(VPNProtocolType::wireguard, protocolItemStyle(), NoIpv6Badge::create({}))
//   double width = protocolPillWidth({.title = tr("vpn_protocol"), .items = offered, .screenWidth = 400});

#include <string>
#include <vector>

#include "app/services/protocols/vpn_protocol_type.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// "KorvelVPN" for Draxo, else the kind's display name.
std::string protocolShownName(VPNProtocolType protocol);
// The items' style: 14 points of the app's font.
toolkit::ui::TextStyle protocolItemStyle(toolkit::ui::Color color = KorvelPalette::white);
// A column: the name in `style`, cut with an ellipsis; the Draxo badge for Draxo; then the
// trailing view, each 3 points below.
toolkit::ui::WidgetPtr protocolLabel(VPNProtocolType protocol, const toolkit::ui::TextStyle& style,
                                     toolkit::ui::WidgetPtr trailing = nullptr);
// The closed pill's item: one line, scaled down to fit, aligned to the start.
toolkit::ui::WidgetPtr selectedProtocolLabel(VPNProtocolType protocol);

struct ProtocolPillMeasure {
  // The pill's title, translated.
  std::string title;
  std::vector<VPNProtocolType> items;
  double screenWidth = 400;
  double textScale = 1;
  toolkit::ui::TextDirection direction = toolkit::ui::TextDirection::ltr;
};
// The title at 15 points, the widest item at 14, and 106 points around them; at least 284,
// at most the screen width less 32.
double protocolPillWidth(const ProtocolPillMeasure& measure);

}  // namespace korvel::app
