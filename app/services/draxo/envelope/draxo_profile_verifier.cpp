/*
 * Keeps one process-wide pair of functions and forwards calls to it. Until they are installed,
 * verify answers with a failed future rather than a throw, and the routing test with a ready
 * false. A later install replaces both at once; nothing locks the pair, so install must not
 * overlap a call.
 */
#include "app/services/draxo/envelope/draxo_profile_verifier.h"

#include <exception>
#include <utility>

#include "app/services/draxo/envelope/draxo_envelope_check.h"

namespace korvel::app {
namespace {

struct Installed {
  DraxoProfileVerifier::Verify verify;
  DraxoProfileVerifier::RoutingTest routing;
};

// Built on first use, so it does not depend on the initialization order of other statics.
Installed& installed() {
  static Installed value;
  return value;
}

}  // namespace

void DraxoProfileVerifier::install(Verify verify, RoutingTest routing) {
  installed() = Installed{std::move(verify), std::move(routing)};
}

toolkit::async::Future<json::Json> DraxoProfileVerifier::verify(std::string envelope) {
  if (!installed().verify) {
    return toolkit::async::makeFailedFuture<json::Json>(
        std::make_exception_ptr(DraxoEnvelopeException(kEnvelopeInvalid)));
  }
  return installed().verify(std::move(envelope));
}

toolkit::async::Future<bool> DraxoProfileVerifier::routingSatisfiesSave(std::string serviceId, std::string envelope,
                                                                         json::Json payload) {
  if (!installed().routing) return toolkit::async::makeReadyFuture(false);
  return installed().routing(std::move(serviceId), std::move(envelope), std::move(payload));
}

}  // namespace korvel::app
