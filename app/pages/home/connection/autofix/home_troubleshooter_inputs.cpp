// What the home page hands the trouble-shooter about a service: whether it opens for it at
// all, the id its controller works under, whether a paid Russian route may be offered and
// the place its page names.

#include <string>

#include "app/models/service_location_label.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

bool HomePageState::_autofixOffered(const ActiveServicePtr& service) {
  // Company services count as guests.
  return service && !service->isGuest() && !service->isExternal();
}

std::string HomePageState::_autofixControllerServiceId(const ActiveService& service) {
  if (service.isFree()) {
    if (std::optional<std::string> session = MyVPN::latestFreeSessionId()) return *session;
  }
  return service.id();
}

bool HomePageState::_autofixPaidRussianRouteAllowed(const ActiveService& service) const {
  if (!service.isEligibleForPaidRussianEntry()) return false;
  for (const ActiveServicePtr& other : _servicesList._services) {
    if (other && other->isRuAutoPairEntry() && other->pairedExitServiceId() &&
        std::to_string(*other->pairedExitServiceId()) == service.id()) {
      return false;
    }
  }
  return true;
}

std::string HomePageState::_autofixLocationLabel(const ActiveService& service, const std::string& languageCode) const {
  const std::vector<ServiceLocationLabel> labels = serviceLocationLabels(_servicesList._services, languageCode);
  for (std::size_t i = 0; i < _servicesList._services.size() && i < labels.size(); ++i) {
    if (!_servicesList._services[i] || _servicesList._services[i]->id() != service.id()) continue;
    const ServiceLocationLabel& label = labels[i];
    return label.city && !label.city->empty() ? *label.city : label.title;
  }
  return "";
}

}  // namespace korvel::app
