#pragma once

// The readers of the engine controller: state, running flag, status JSON, quality JSON and
// application-routes status.

#include <string>

#include "native/draxo/capi/core_state.h"

namespace korvel::core::capi {

// 1 while a start is in flight and not cancelled; else 0 without an engine or once its stop
// signal fired; else 2 when connected, 1 otherwise.
int engineState(CoreState& state);
// 1 while an engine exists.
int engineRunning(CoreState& state);

// {"error":"<last error>","running":<bool>}, keys in alphabetical order; when it cannot be
// written, kStatusFallback.
inline constexpr const char* kStatusFallback = R"({"running":false,"error":"draxo: status marshal failed"})";
std::string statusReply(CoreState& state);

// The quality reply of the engine's current tunnel; not live without one.
std::string qualityReply(CoreState& state);

// The running tunnel's application-routes status; "off" without an engine.
std::string appRoutesStatus(CoreState& state);

}  // namespace korvel::core::capi
