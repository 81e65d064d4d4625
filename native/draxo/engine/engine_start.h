#pragma once

// The start of an engine: the device seed and the signed profile are checked before any
// adapter work, then the adapter, its ring and the outbound pump come up around the tunnel
// start.

#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "native/draxo/engine/engine.h"
#include "native/draxo/engine/engine_host.h"
#include "native/draxo/start/start_operation.h"

namespace korvel::core::engine {

// The adapter name used when the caller gives none, the tunnel type of every adapter, and
// the ring's capacity.
inline constexpr const char* kDefaultAdapterName = "KorvelVPN DRAXO";
inline constexpr const char* kTunnelType = "KorvelVPN";
inline constexpr std::size_t kRingCapacity = 4194304;

// `op` is the start's own operation; cancelling it aborts the start (its owner cancels it
// when the start fails). Errors, in the order of the steps:
//   "draxo: device seed is not base64: <cause>"
//   the texts of profileSettings and profileFacts
//   "draxo: create wintun adapter: <cause> (wintun: <adapter log>)" or without the log part
//   "draxo: start wintun session: <cause>"
//   "draxo: start tunnel: <cause>"
//   "draxo: packet pump already closed"
// An adapter of that name held for the next start (held_adapter.h) is taken instead of a
// new one. A failed start leaves no adapter, ring or tunnel behind, a taken one included.
runtime::Result<std::shared_ptr<Engine>> StartWithFeatures(EngineHost& host, start::StartOperation& op,
                                                           std::string envelope, std::string seedB64,
                                                           std::string roots, std::string adapterName,
                                                           std::string features, bool forceV1);

}  // namespace korvel::core::engine
