#pragma once

// Closes the relay rules dialog route that `context` is in with `result` (empty: no
// result), once: a second press while the dialog fades out does not pop the page under it.

#include <any>

#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

void closeRelayDialog(toolkit::ui::BuildContext& context, std::any result = {});

}  // namespace korvel::app
