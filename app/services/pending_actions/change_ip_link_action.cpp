/*
 * Turns a link's target into a service id and passes it to the change-IP queue. An explicit id is
 * queued directly; "auto" needs a signed-in user and the account's services, and asks the user
 * only when there are several. Both outside steps go through replaceable functions. The option
 * text for that choice is also built here.
 */
#include "app/services/pending_actions/change_ip_link_action.h"

#include <optional>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/utils/navigation/root_navigator.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

std::function<Future<void>(std::string serviceId)> changeIpEnqueue = [](std::string serviceId) {
  return ChangeIpAction::enqueue(std::move(serviceId));
};

std::function<Future<std::optional<std::string>>(ui::BuildContext& context, const ActiveServiceList& services)>
    changeIpPickService;

namespace {

Task<bool> openTask(std::string target) {
  std::string serviceId = target;
  // Sign-in is checked only for "auto", which has to read the services; an explicit id can wait in
  // the queue until someone signs in.
  if (target == "auto") {
    if (!MyAPI::auth()) co_return false;
    Task<DataOrFailure<ActiveServiceList>> fetching = getActiveServices();
    const DataOrFailure<ActiveServiceList> fetched = co_await fetching;
    // A failed read becomes an empty list, so it ends like an account without services: false.
    const ActiveServiceList services = fetched.data().value_or(ActiveServiceList{});
    if (services.empty()) co_return false;
    if (services.size() == 1) {
      serviceId = services.front()->id();
    } else {
      ui::BuildContext* context = rootNavigatorKey()->currentContext();
      // The context is taken after the services were read, and must still be mounted for the
      // dialog to open over it.
      if (!changeIpPickService || context == nullptr || !context->mounted()) co_return false;
      const Future<std::optional<std::string>> choosing = changeIpPickService(*context, services);
      const std::optional<std::string> chosen = co_await choosing;
      if (!chosen) co_return true;  // dismissed: nothing is queued
      serviceId = *chosen;
    }
  }
  // The true that follows means the request was handed over, not that the screen has opened.
  const Future<void> queueing = changeIpEnqueue(serviceId);
  co_await queueing;
  co_return true;
}

}  // namespace

// A title "Germany" with city "Frankfurt" and badge "Pro", but no IPv4 address, gives "Germany,
// Frankfurt · Pro".
std::string changeIpServiceOptionText(const ServiceLocationLabel& label, const ActiveService& service) {
  std::vector<std::string> parts;
  parts.push_back(label.city ? label.title + ", " + *label.city : label.title);
  if (label.badge) parts.push_back(*label.badge);
  if (!service.ipv4().empty()) parts.push_back(service.ipv4());
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += " \u00B7 ";
    text += part;
  }
  return text;
}

Future<bool> openChangeIpFromLink(std::string target) { return openTask(std::move(target)).future(); }

}  // namespace korvel::app
