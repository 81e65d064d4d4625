#pragma once

#include "lib/ssh/algorithms.h"

#include <string>
#include <vector>

namespace korvel::core::draxo {

// The algorithms a carrier offers, in the carrier's order of preference, limited to what
// the SSH client implements: key exchange curve25519-sha256; the AES-GCM and
// ChaCha20-Poly1305 ciphers in their OpenSSH forms; no MAC (those ciphers authenticate);
// `hostKeyAlgorithms`, or every host key algorithm the client implements when empty.
ssh::AlgorithmLists sshOfferedAlgorithms(const std::vector<std::string>& hostKeyAlgorithms);

}  // namespace korvel::core::draxo
