#pragma once

#include "lib/runtime/error.h"

namespace korvel::core::draxo {

// Nothing at all came back from the node before the handshake gave up: "ssh port silent".
const runtime::Error& ErrSSHPortSilent();
// The node sent something, then the handshake stalled: "ssh answered then silent".
const runtime::Error& ErrSSHAnsweredThenSilent();

// The fixed texts of the carrier's own refusals.
inline constexpr const char* kSSHTrustRequiredText = "SSH requires explicit device and host trust";
inline constexpr const char* kSSHEndpointUnavailableText = "SSH endpoint unavailable";
inline constexpr const char* kSSHSubsystemUnavailableText = "SSH DRAXO subsystem unavailable";

// Both addresses of a node failed and the last attempt gave no error of its own:
// "SSH endpoint unavailable".
const runtime::Error& ErrSSHEndpointUnavailable();

// The node refused the device key after its host key matched the pinned one: the path and
// the port work, only the credential was turned down.
bool isSSHAuthRefusal(const runtime::Error& err);

}  // namespace korvel::core::draxo
