// DraxoVPNProtocol's envelope operations over the check in app/services/draxo_envelope: the
// built-in trust roots, the choice between the event loop and the workers, the server clock
// observation of a verified profile and the account owner's saved-routing requirements.

#include <cstddef>

#include "app/services/api/my_api.h"
#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "app/services/draxo/envelope/draxo_profile_match.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

// Runs on a worker or on the loop: reads nothing but its arguments.
DraxoEnvelopeCheck checkAgainstBuiltInRoots(const std::string& text, time::WallTime now) {
  return checkDraxoEnvelope(text, draxoTrustRoots(), now);
}

// Takes the text by value, since it must survive the wait for a worker.
toolkit::async::Task<json::Json> verifyOn(std::shared_ptr<toolkit::async::WorkerPool> workers, std::string text) {
  // Read before the hand-over, so time spent queued for a worker does not shift the moment the
  // envelope is checked against.
  const time::WallTime now = DraxoVPNProtocol::appWallNow();
  DraxoEnvelopeCheck checked;
  // A text of exactly kEnvelopeOnLoopChars still runs on the loop, as does any size when no
  // workers are configured.
  if (workers && text.size() > DraxoVPNProtocol::kEnvelopeOnLoopChars) {
    toolkit::async::Future<DraxoEnvelopeCheck> off =
        workers->run([text = std::move(text), now] { return checkAgainstBuiltInRoots(text, now); });
    checked = co_await off;
  } else {
    checked = checkAgainstBuiltInRoots(text, now);
  }
  // Done here after the wait, not inside the worker's function, which keeps that function free of
  // shared state. Without an issue time the clock estimate is left alone.
  if (checked.issuedAt) DraxoVPNProtocol::observeServerClock(*checked.issuedAt);
  co_return std::move(checked.payload);
}

std::string currentOwner() { return MyAPI::_accessTokenOwner(MyAPI::accessToken); }

}  // namespace

// Parses the built-in text on each call and returns a fresh map, so callers on different threads
// share nothing. Text that does not parse to an object gives an empty map.
DraxoTrustRootMap draxoTrustRoots() {
  DraxoTrustRootMap roots;
  json::Result<json::Json> parsed = json::parseStrict(kDraxoTrustRoots);
  if (!parsed.ok() || !parsed.value().is_object()) return roots;
  for (auto it = parsed.value().begin(); it != parsed.value().end(); ++it) {
    // An entry whose value is not a string is skipped without losing the others.
    if (it->is_string()) roots.emplace(it.key(), it->get<std::string>());
  }
  return roots;
}

toolkit::async::Future<json::Json> DraxoVPNProtocol::verifyEnvelope(std::string envelopeText) {
  return verifyOn(configuredWorkers(), std::move(envelopeText)).future();
}

bool DraxoVPNProtocol::profileMatchesService(const json::Json& payload, const std::string& serviceId) {
  return draxoProfileMatchesService(payload, serviceId);
}

// The check runs during the call and the future is already complete on return. An exception
// becomes false, which startNativeSteps answers with invalidConfig before anything is dispatched.
toolkit::async::Future<bool> DraxoVPNProtocol::routingSatisfiesSave(std::string serviceId, std::string envelopeText,
                                                                    json::Json payload) {
  bool satisfied = false;
  try {
    // The owner comes from the access token held at this moment, not from the scope of the start
    // that asks.
    satisfied = DraxoSavedRouting::process().satisfiedBy(currentOwner(), serviceId, envelopeText, payload);
  } catch (...) {
    satisfied = false;
  }
  return toolkit::async::makeReadyFuture(satisfied);
}

std::function<void()> DraxoVPNProtocol::requireSavedRouting(const std::string& serviceId,
                                                            std::optional<std::int64_t> revision) {
  // The owner is read now, so a later change of token does not alter which owner this requirement
  // was registered under.
  return DraxoSavedRouting::process().require(currentOwner(), serviceId, revision);
}

}  // namespace korvel::app
