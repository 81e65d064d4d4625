#include "app/services/protocols/draxo_vpn_protocol.h"

#include "lib/log/log.h"

namespace korvel::app {

// Device enrolment lives with the Draxo client's enrolment flow, which this build does not
// have yet: the enrolment is left to the connect, as after any failed pre-enrolment.
toolkit::async::Future<bool> DraxoVPNProtocol::preEnroll(std::string serviceId) {
  (void)serviceId;
  log::debug("DRAXO", "DRAXO pre-enroll deferred to the connect: no enrolment in this build");
  return toolkit::async::makeReadyFuture(false);
}

// The same without an enrolment flow: the recovery switch then goes on without one.
toolkit::async::Future<bool> DraxoVPNProtocol::preEnrollReplacing(std::string serviceId) {
  (void)serviceId;
  log::debug("DRAXO", "DRAXO recovery pre-enroll failed: no enrolment in this build");
  return toolkit::async::makeReadyFuture(false);
}

}  // namespace korvel::app
