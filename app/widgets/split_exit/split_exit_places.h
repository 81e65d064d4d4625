#pragma once

// The place name the split-exit views show for a service: its city in the UI language (the
// language code in its current form, looked up among the service's city names), else its
// location text; empty for no service.
//
//   std::string place = splitExitPlaceName(context, splitExitService(services, status.via()).get());

#include <string>
#include <string_view>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

std::string splitExitPlaceName(std::string_view language, const ActiveService* service);
// The same in the language of the screen.
std::string splitExitPlaceName(toolkit::ui::BuildContext& context, const ActiveService* service);

}  // namespace korvel::app
