#include "app/services/draxo/renewal/draxo_renewal_schedule.h"

#include "app/services/draxo/endpoints/draxo_ids.h"

namespace korvel::app {

time::Duration renewalIntervalForService(std::optional<std::string_view> serviceId) {
  if (serviceId && serviceId->starts_with("jh_") && isDraxoServiceID(*serviceId)) return kCompanyRenewalInterval;
  return kDefaultRenewalInterval;
}

time::Duration renewalPeriodForService(std::optional<std::string_view> serviceId) {
  if (serviceId && serviceId->starts_with("free:")) return kFreeRenewalPeriod;
  return renewalIntervalForService(serviceId);
}

}  // namespace korvel::app
