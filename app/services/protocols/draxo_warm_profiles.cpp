// Warm profiles and entry candidates of a Draxo connect: the driver's members over
// app/services/draxo/warm (the warm choice, the canary probe, the early start options) and
// app/services/draxo/entry (the entry candidates and their ranking). The driver adds its own
// envelope verification and saved-routing check to the warm choice.
#include <utility>

#include "app/services/draxo/entry/draxo_entry_candidates.h"
#include "app/services/draxo/warm/draxo_warm_profiles.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<std::optional<DraxoVPNProtocol::CanaryEnvelope>> canaryEnvelopeTask(DraxoCanaryRequest request) {
  toolkit::async::Future<std::optional<DraxoCanaryChoice>> choosing =
      DraxoWarmProfiles::canaryEnvelope(std::move(request));
  std::optional<DraxoCanaryChoice> choice = co_await choosing;
  if (!choice) co_return std::nullopt;
  co_return DraxoVPNProtocol::CanaryEnvelope{std::move(choice->envelope), choice->hit};
}

}  // namespace

toolkit::async::Future<std::optional<DraxoVPNProtocol::CanaryEnvelope>> DraxoVPNProtocol::_canaryEnvelope(
    std::string serviceId, std::string keyId, AccountRequestScope scope, bool allowCorporateKeyRotation,
    std::function<bool()> isCurrent) {
  DraxoCanaryRequest request{.serviceId = std::move(serviceId),
                             .keyId = std::move(keyId),
                             .scope = std::move(scope),
                             .allowCorporateKeyRotation = allowCorporateKeyRotation,
                             .isCurrent = std::move(isCurrent),
                             .checks = {}};
  request.checks.verify = [](std::string envelope) { return verifyEnvelope(std::move(envelope)); };
  request.checks.routingSatisfied = [](std::string service, std::string envelope, json::Json payload) {
    return routingSatisfiesSave(std::move(service), std::move(envelope), std::move(payload));
  };
  return canaryEnvelopeTask(std::move(request)).future();
}

toolkit::async::Future<void> DraxoVPNProtocol::_probeCanary(std::string serviceId, std::string envelope,
                                                            std::string keyId) {
  return DraxoWarmProfiles::probeCanary(std::move(serviceId), std::move(envelope), std::move(keyId));
}

toolkit::async::Future<bool> DraxoVPNProtocol::_prefetchCanaryDuringConnect(std::string serviceId, std::string keyId,
                                                                            std::function<bool()> isCurrent) {
  return DraxoWarmProfiles::prefetchDuringConnect(std::move(serviceId), std::move(keyId), std::move(isCurrent));
}

toolkit::async::Future<std::vector<std::string>> DraxoVPNProtocol::rankEntryCandidateEnvelopes(
    std::optional<std::string> serviceId, std::string primary) {
  return DraxoEntryCandidates::rank(std::move(serviceId), std::move(primary));
}

void DraxoVPNProtocol::recordEntryCandidates(const std::string& serviceId, const json::Json& value) {
  DraxoEntryCandidates::record(serviceId, value);
}

std::vector<std::string> DraxoVPNProtocol::entryCandidatesFor(const std::optional<std::string>& serviceId) {
  return DraxoEntryCandidates::candidatesFor(serviceId);
}

std::optional<DraxoEntryEndpoint> DraxoVPNProtocol::_extractEnvelopeEndpoint(const std::string& envelope) {
  return DraxoEntryCandidates::endpointOf(envelope);
}

}  // namespace korvel::app
