#pragma once

// The parts of the relay routing rules page's body, each built from the page state and
// handing its taps to the page's operations: the domestic-direct card, the per-device switch,
// the rules card, the action buttons, the preset chips and the connect button.

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SplitTunnelingPageState;

toolkit::ui::WidgetPtr ruDirectPresetCard(SplitTunnelingPageState& page);
toolkit::ui::WidgetPtr perDeviceSwitchCard(SplitTunnelingPageState& page);
toolkit::ui::WidgetPtr relayRulesCard(SplitTunnelingPageState& page);
toolkit::ui::WidgetPtr ruleActionButtons(SplitTunnelingPageState& page);
toolkit::ui::WidgetPtr presetChipRow(SplitTunnelingPageState& page);
toolkit::ui::WidgetPtr splitConnectButton(SplitTunnelingPageState& page);

}  // namespace korvel::app
