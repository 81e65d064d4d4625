#pragma once

// The change-IP link's service choice: a dialog over `context` that offers the account's
// services ("change-ip-pick-service", titled "change_ip_pick_service"), one option
// "change-ip-pick-<id>" per service, its text changeIpServiceOptionText. Answers the chosen
// service's id, or none when the dialog closed without a choice.
//
//   std::optional<std::string> id = co_await askChangeIpService(context, services);

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

toolkit::async::Future<std::optional<std::string>> askChangeIpService(toolkit::ui::BuildContext& context,
                                                                      const ActiveServiceList& services);

}  // namespace korvel::app
