#pragma once

// The start of an engine: the device seed and the signed profile are checked before any
// adapter work, then the adapter and the tunnel come up. The tunnel start itself is not
// part of this build yet: a start whose checks pass fails with
// "draxo: tunnel engine unavailable" (ErrTunnelEngineUnavailable), and no engine is made.

#include <memory>
#include <string>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/engine/engine.h"

namespace korvel::core::engine {

// The adapter name used when the caller gives none.
inline constexpr const char* kDefaultAdapterName = "KorvelVPN DRAXO";

const runtime::Error& ErrTunnelEngineUnavailable();

// `op` is the start's own context; cancelling it aborts the start. Errors, in the order of
// the checks:
//   "draxo: device seed is not base64: <cause>"
//   the texts of profileSettings and profileFacts
//   ErrTunnelEngineUnavailable
runtime::Result<std::shared_ptr<Engine>> StartWithFeatures(const runtime::CancelToken& op, std::string envelope,
                                                           std::string seedB64, std::string roots,
                                                           std::string adapterName, std::string features,
                                                           bool forceV1, time::Clock& clock);

}  // namespace korvel::core::engine
