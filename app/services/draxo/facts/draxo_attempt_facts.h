#pragma once

// DraxoAttemptFacts: short facts of a Draxo start for its telemetry report. Pure but for the
// ports remembered at enrolment (DraxoEnrolledPorts).
//
//   DraxoAttemptFacts::errorCode("DRAXO_RETRY_NETWORK:dns ...")   == "carrier_dns"
//   DraxoAttemptFacts::errorCode("draxo: start tunnel: draxo error 7 (LimitExceeded): ...") == "draxo_error_7"
//   DraxoAttemptFacts::sshSilentCut("... ssh_cut: answered)")       == "answered_then_silent"
//   DraxoAttemptFacts::port(envelope, "svc-1")   // the profile's port, else the enrolment's
//                                                 // (under 300 s old), else the override, else 0

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

class DraxoAttemptFacts {
 public:
  static std::string errorCode(std::string_view text);
  // "silent" or "answered_then_silent" when the text reports how the SSH connection was cut.
  static std::optional<std::string> sshSilentCut(std::string_view text);
  // "22" (no override, or 22), "auto", or "fallback" (any other port).
  static std::string portChoice(const std::string& serviceId);
  // The "port" of the payload's "endpoint" (1 to 65535) of a signed envelope
  // (draxoEnvelopePayload, draxoEndpointPort); none otherwise.
  static std::optional<int> endpointPort(std::string_view envelope);
  static int port(const std::string& envelope, const std::string& serviceId);
};

}  // namespace korvel::app
