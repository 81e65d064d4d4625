// Warm profiles and entry candidates of a Draxo connect. Until warm profiles are kept, a
// connect always enrols, and the only entry candidate is the profile it starts from.
#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app {

toolkit::async::Future<std::optional<DraxoVPNProtocol::CanaryEnvelope>> DraxoVPNProtocol::_canaryEnvelope(
    std::string serviceId, std::string keyId, AccountRequestScope scope, bool allowCorporateKeyRotation,
    std::function<bool()> isCurrent) {
  (void)serviceId, (void)keyId, (void)scope, (void)allowCorporateKeyRotation, (void)isCurrent;
  return toolkit::async::makeReadyFuture(std::optional<CanaryEnvelope>());
}

toolkit::async::Future<void> DraxoVPNProtocol::_probeCanary(std::string serviceId, std::string envelope,
                                                            std::string keyId) {
  (void)serviceId, (void)envelope, (void)keyId;
  return toolkit::async::makeReadyFuture();
}

toolkit::async::Future<std::vector<std::string>> DraxoVPNProtocol::rankEntryCandidateEnvelopes(
    std::optional<std::string> serviceId, std::string primary) {
  (void)serviceId;
  return toolkit::async::makeReadyFuture(std::vector<std::string>{std::move(primary)});
}

}  // namespace korvel::app
