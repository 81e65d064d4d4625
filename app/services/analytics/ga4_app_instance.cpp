#include "app/services/analytics/ga4_app_instance.h"

#include "app/services/analytics/single_flight.h"

namespace korvel::app {

namespace {

// There is no app instance to report on this platform.
toolkit::async::Future<void> reportStep() { return toolkit::async::makeReadyFuture(); }

}  // namespace

toolkit::async::Future<void> Ga4AppInstance::reportIfSignedIn() {
  static auto* flight = new SingleFlight;
  return flight->run(reportStep);
}

}  // namespace korvel::app
