#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app {

// The enrolment before a switch is the enrolment flow's own (it logs a failure and answers
// false); the connect then takes the pre-enrolled profile.
toolkit::async::Future<bool> DraxoVPNProtocol::preEnroll(std::string serviceId) {
  return DraxoEnrollment::preEnroll(std::move(serviceId));
}

toolkit::async::Future<bool> DraxoVPNProtocol::preEnrollReplacing(std::string serviceId) {
  return DraxoEnrollment::preEnrollReplacing(std::move(serviceId));
}

}  // namespace korvel::app
