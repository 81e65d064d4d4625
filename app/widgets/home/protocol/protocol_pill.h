#pragma once

// ProtocolPill: the home screen's pill under the ring: its title ("vpn_protocol", already
// translated), the shown protocol, and a tap that opens the menu of protocols just below it
// in the nearest Overlay. Entries that are not enabled (protocols to reinstall, the divider)
// take no taps; picking an enabled entry closes the menu and calls onPicked; a tap outside
// closes it without a pick. While busy the pill is dimmed and does not open.
//
//   ProtocolPill::create({.title = tr("vpn_protocol"), .entries = entries, .shown = label,
//                         .busy = switching, .maxWidth = 300, .onPicked = pick})

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ProtocolMenuEntry {
  // None: the divider after the leading protocols.
  std::optional<VPNProtocolType> protocol;
  bool enabled = true;
  toolkit::ui::WidgetPtr content;
};

struct ProtocolPillProps {
  toolkit::ui::KeyRef key;
  std::string title;
  std::vector<ProtocolMenuEntry> entries;
  // The closed pill's view of the shown protocol.
  toolkit::ui::WidgetPtr shown;
  bool busy = false;
  double maxWidth = 284;
  std::function<void(VPNProtocolType)> onPicked;
};

class ProtocolPill final
    : public toolkit::ui::PropsWidget<ProtocolPill, toolkit::ui::StatefulWidget, ProtocolPillProps> {
 public:
  static constexpr double kMenuMaxHeight = 320;
  static constexpr double kHeight = 52;
  // The key of a menu entry: "protocol-menu-" followed by the backend name.
  static toolkit::ui::KeyRef entryKey(VPNProtocolType protocol);
  static toolkit::ui::KeyRef dividerKey();
  // The key of the open menu.
  static toolkit::ui::KeyRef menuKey();

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
