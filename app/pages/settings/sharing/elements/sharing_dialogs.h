#pragma once

// The two small dialogs of the sharing page's flows: the invitation code entry and the choice
// of the service a share's speed limit applies to.

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// The code entry: a dialog with one field; the trimmed text on "continue", none otherwise.
toolkit::async::Future<std::optional<std::string>> showShareCodeDialog(toolkit::ui::BuildContext& context);

// One row of the speed-limit service choice.
struct SpeedLimitServiceChoice {
  std::string serviceId;
  std::string title;
  std::string subtitle;
};
// The sheet "sharing-speed-pick-vpn" listing the choices; the tapped row's id, none when
// dismissed.
toolkit::async::Future<std::optional<std::string>> showSpeedLimitServicePicker(toolkit::ui::BuildContext& context,
                                                                               std::vector<SpeedLimitServiceChoice> choices);

}  // namespace korvel::app
