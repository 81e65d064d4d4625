#pragma once

// The checks of a signed profile that precede any adapter work, and the diagnostic texts a
// rejection carries so that a support log shows what arrived without showing its secrets.

#include <string>
#include <string_view>

#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/engine/profile_facts.h"
#include "native/draxo/engine/settings.h"

namespace korvel::core::engine {

// The settings of a verified profile (LUID 0): the tunnel settings as the profile states
// them and the carriers, the canonical texts of the endpoint's "host" and then "ipv6", each
// once. Errors:
//   "draxo: profile rejected: <cause> (envelope <n> bytes <shape>, roots <n> bytes <shape>)<clock hint>"
//   "draxo: profile names no node address"
runtime::Result<Settings> profileSettings(std::string_view envelope, std::string_view roots, time::WallTime now);

// The identity facts (carriers from profileSettings, whose errors come back unchanged).
runtime::Result<ProfileFacts> profileFacts(std::string_view envelope, std::string_view roots, time::WallTime now);

// "keys=[a b c]" with the sorted member names of a JSON object (the first 16, each an
// excerpt, then "… <n> keys"), or "(not JSON: <decoder message>, starts <first 24 bytes
// quoted>)". The value is outside input of up to 16 MiB: the text quotes only excerpts.
std::string shape(std::string_view value);

// The clock hint of an envelope whose payload names a non-zero "expires_at" that is past or
// more than a day and five minutes ahead of `now`; empty otherwise.
std::string clockHint(std::string_view envelope, time::WallTime now);

}  // namespace korvel::core::engine
