#pragma once

// The protocol switch dialog of a split connect: shown when the split protocol plan switches
// the protocol, it tells which exit kind the split will run with (and, when the current
// protocol cannot carry a split, that it does not support one) and lets the user go on or
// stay.
//
//   std::optional<bool> goOn = co_await showSplitTunnelProtocolSwitchDialog(context, plan);
//   if (goOn == true) connectSplit();   // false (cancel) and none (dismissed) start nothing
//
// The alert is keyed "split-tunnel-protocol-switch-dialog": the centred title
// "split_tunnel_protocol_switch_title", the centred body splitTunnelProtocolSwitchText of the
// plan, then side by side and evenly spaced "cancel" (key
// "split-tunnel-protocol-switch-cancel", closes with false) and the emphasised "continue"
// (key "split-tunnel-protocol-switch-continue", closes with true).

#include <optional>

#include "app/services/split_tunnel/split_tunnel_protocol_plan.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitTunnelProtocolSwitchDialogProps {
  toolkit::ui::KeyRef key;
  SplitTunnelProtocolPlan plan;
};

class SplitTunnelProtocolSwitchDialog final
    : public toolkit::ui::PropsWidget<SplitTunnelProtocolSwitchDialog, toolkit::ui::StatelessWidget,
                                      SplitTunnelProtocolSwitchDialogProps> {
 public:
  static constexpr const char* kDialogKey = "split-tunnel-protocol-switch-dialog";
  static constexpr const char* kCancelKey = "split-tunnel-protocol-switch-cancel";
  static constexpr const char* kContinueKey = "split-tunnel-protocol-switch-continue";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// true: continue; false: cancel; none: dismissed otherwise (treat it like cancel).
toolkit::async::Future<std::optional<bool>> showSplitTunnelProtocolSwitchDialog(toolkit::ui::BuildContext& context,
                                                                                SplitTunnelProtocolPlan plan);

}  // namespace korvel::app
