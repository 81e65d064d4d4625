#pragma once

// The change-IP link action: a change-IP link of the maker's website, followed from an
// announcement or the inbox, opens the change-of-IP flow for a service. The link's target
// (change_ip_target::changeIpLinkTarget) is "auto" or a service id. For "auto" the account's
// services are read: one is taken as it is, several are offered through changeIpPickService
// over the root navigator's context. The chosen id is queued through changeIpEnqueue, which
// carries the request out as soon as the app can (ChangeIpAction).
//
//   if (auto target = change_ip_target::changeIpLinkTarget(link)) openChangeIpFromLink(*target).ignore();
//
// Answers false when nothing could be opened (signed out, no services, no navigator, no
// choice set), true when the request was queued or the user dismissed the choice. Never fails
// for those.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/service_location_label.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// Queues a change-IP request for a service id; starts as ChangeIpAction::enqueue.
extern std::function<toolkit::async::Future<void>(std::string serviceId)> changeIpEnqueue;

// Asks which of several services the link is for, over the root navigator's context: the
// chosen id, or none when the user dismissed the choice. Empty until the app sets its dialog.
extern std::function<toolkit::async::Future<std::optional<std::string>>(toolkit::ui::BuildContext& context,
                                                                         const ActiveServiceList& services)>
    changeIpPickService;

toolkit::async::Future<bool> openChangeIpFromLink(std::string target);

// An option's text in the service choice: the location's title (with ", " and its city when
// there is one), its badge and the service's IPv4 address, those present, joined by " · ".
std::string changeIpServiceOptionText(const ServiceLocationLabel& label, const ActiveService& service);

}  // namespace korvel::app
