// The shape tests of what a Draxo protocol entry's "config_json" may hold: a signed profile
// envelope or an enrolment descriptor. They decide whether the entry counts as configured;
// the envelope's signature is verified only when a tunnel starts.

#include "app/services/protocols/draxo_vpn_protocol.h"

namespace korvel::app {

bool DraxoVPNProtocol::hasEnvelope(std::optional<std::string_view> text) { return isDraxoEnvelope(text); }

bool DraxoVPNProtocol::isEnrollmentDescriptor(std::optional<std::string_view> text) {
  return isDraxoEnrollmentDescriptor(text);
}

}  // namespace korvel::app
