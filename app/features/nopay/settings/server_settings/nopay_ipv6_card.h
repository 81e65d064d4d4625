#pragma once

// NopayIpv6Card: IPv6 inside the test drive's tunnel. The title and text of the app's IP
// family settings, then its switch row labelled "IPv6" (IpFamilyTile), then, once a change
// succeeded on this screen, a line saying it is on or off.
// - The switch shows on only when the state is known, IPv6 is available and enabled, and the
//   running tunnel has it (not `notInTunnel`).
// - It can be changed only when the state is known, IPv6 is available and the card is not
//   locked; while `applying` the row shows its spinner and cannot be changed.
// - A known state without IPv6 available carries the unavailable hint.
//
//   NopayIpv6Card::create({.known = true, .available = true, .enabled = true, .onChanged = flip})

#include <functional>
#include <optional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayIpv6CardProps {
  toolkit::ui::KeyRef key;
  // An IPv6 state exists.
  bool known = false;
  bool available = false;
  bool enabled = false;
  // IPv6 is on for the session but the running tunnel came up without it.
  bool notInTunnel = false;
  bool applying = false;
  bool locked = false;
  // The value of the last change that succeeded; none: no line.
  std::optional<bool> applied;
  std::function<void(bool)> onChanged;
};

class NopayIpv6Card final
    : public toolkit::ui::PropsWidget<NopayIpv6Card, toolkit::ui::StatelessWidget, NopayIpv6CardProps> {
 public:
  static constexpr const char* kKey = "nopay-ipv6";
  static constexpr const char* kTileKey = "nopay-ipv6-tile";
  static constexpr const char* kAppliedKey = "nopay-ipv6-applied";
  static constexpr const char* kFamily = "IPv6";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // What the switch shows, and whether it can be changed (before the spinner's lock).
  static bool shownOn(const NopayIpv6CardProps& props);
  static bool changeable(const NopayIpv6CardProps& props);
};

}  // namespace korvel::app
