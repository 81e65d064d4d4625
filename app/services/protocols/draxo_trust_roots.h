#pragma once

// Build setting: the trust roots that Draxo profile envelopes are verified against, as a JSON
// object of key id to the 32-byte Ed25519 public key in standard base64. A release build
// passes its own with -DKORVEL_DRAXO_TRUST_ROOTS='{"<key id>":"<base64>"}'. The default is the
// test key the local test backend signs its free leases with; no real profile is signed
// with it.

#include <map>
#include <string>

#ifndef KORVEL_DRAXO_TRUST_ROOTS
#define KORVEL_DRAXO_TRUST_ROOTS R"({"draxo-test-1":"mhEzMRGcvsiFn0Dofj2+VlM1NE5ZkiTHNF5a7tcYkAY="})"
#endif

namespace korvel::app {

// The trust roots text as built in.
inline constexpr const char* kDraxoTrustRoots = KORVEL_DRAXO_TRUST_ROOTS;

// The built-in trust roots, key id to base64 public key; an unreadable setting gives none.
std::map<std::string, std::string, std::less<>> draxoTrustRoots();

}  // namespace korvel::app
