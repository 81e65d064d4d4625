#pragma once

// The home screen's status views besides the connect label, each for the status design
// that shows it:
//   VpnStatusCapsule (capsule): a tinted capsule with the phase, the country and the IP
//     address at the top of the page;
//   VpnStatusBlock (ring with label variant b): a title and a subline with the place and a
//     running connected clock;
//   VpnHeaderChip (header): a small chip with a shield and the phase under the app bar.
// Each is a live region labelled with its text; its drawn parts are hidden from assistive
// technology. Colours are the phase colours (green on, amber off, blue busy).
//
//   VpnStatusCapsule::create({.phase = phase, .country = "Germany", .address = "203.0.113.7"})

#include <optional>
#include <string>

#include "app/models/connect_label.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct VpnStatusCapsuleProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  std::optional<std::string> country;
  std::optional<std::string> address;
};

class VpnStatusCapsule final
    : public toolkit::ui::PropsWidget<VpnStatusCapsule, toolkit::ui::StatelessWidget, VpnStatusCapsuleProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // On: "vpn_status_protected" with the country and the address where present, joined with
  // " · "; off: "vpn_status_not_protected · vpn_status_real_ip_visible"; busy: the busy text.
  static std::string textOf(const VpnStatusCapsuleProps& props, const toolkit::l10n::Localizations& texts);
};

struct VpnStatusBlockProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  std::optional<std::string> country;
};

// The block redraws every second while on, so its clock runs; the clock starts when the
// block first shows on and is dropped whenever it shows another phase.
class VpnStatusBlock final
    : public toolkit::ui::PropsWidget<VpnStatusBlock, toolkit::ui::StatefulWidget, VpnStatusBlockProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The connected time of a title block: the moment it first showed on.
class VpnConnectedClock {
 public:
  // Takes the start on the first on and drops it on any other phase.
  void follow(ConnectLabelPhase phase);
  // The elapsed time as the connect label writes it (7:05, 1:07:05).
  std::string text() const;

 private:
  std::optional<time::MonoTime> _since;
};

struct VpnHeaderChipProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
};

class VpnHeaderChip final
    : public toolkit::ui::PropsWidget<VpnHeaderChip, toolkit::ui::StatelessWidget, VpnHeaderChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
