#pragma once

// VpnGearStatus: the tunnel's phase as a small tappable status in the corner under the home
// screen's top bar, in three looks: gearA a tinted pill with a dot (or a spinner) and "VPN
// ON", "VPN OFF" or the busy text; gearB the dot and the text with a glow; gearC (also any
// other design) the word "VPN", a mini switch whose knob stands at the start (off), in the
// middle (a start or stop under way) or at the end (on), and "ON", "OFF" or the busy text,
// all in the phase colour. The words are the user's language's ("vpn_status_on",
// "vpn_status_word_on" and the like), upper-cased where the language has capitals. It is a button of at least 44 by 44 whose content shrinks to
// 94 % and takes a light fill while pressed; without onTap it is drawn the same but is a
// disabled button.
//
//   VpnGearStatus::create({.key = _statusRowKey, .phase = phase, .design = design,
//                          .onTap = tappable ? press : nullptr})

#include <functional>
#include <string>

#include "app/models/connect_label.h"
#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/home/vpn_status_design.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct VpnGearStatusProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  VpnStatusDesign design = VpnStatusDesign::gearC;
  std::function<void()> onTap;
};

class VpnGearStatus final
    : public toolkit::ui::PropsWidget<VpnGearStatus, toolkit::ui::StatefulWidget, VpnGearStatusProps> {
 public:
  static constexpr toolkit::ui::Color kOnColour{0xFF3DDC84};
  static constexpr toolkit::ui::Color kOffColour{0xFFE8B25E};
  static constexpr toolkit::ui::Color kBusyColour{0xFF7C9AF2};
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

toolkit::ui::Color gearStatusColour(ConnectLabelPhase phase);

// The mini switch of the gearC look: a 36 by 20 track with a knob of the colour at the start
// (off), in the middle (busy) or at the end (on), moving over 250 ms.
toolkit::ui::WidgetPtr gearMiniSwitch(ConnectLabelPhase phase, toolkit::ui::Color colour);

}  // namespace korvel::app
