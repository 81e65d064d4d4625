#pragma once

// The owned and legacy start families of the interface, bound to the engine start.

#include <memory>
#include <string>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "native/draxo/capi/core_state.h"
#include "native/draxo/start/start_operation.h"

namespace korvel::core::capi {

using StartFn = lifecycle::OwnedStart<engine::Engine>::StartFn;

// The start function bound to one start: runs the engine start with these start options
// and, after a success, hands the stored application routes to the new engine (its answer
// is not used).
StartFn capturedOwnedStart(CoreState& state, std::shared_ptr<start::StartOperation> op, std::string features,
                           bool forceV1);

// Reserves `id`. The block-notice configuration is taken but not yet bound: the notice of a
// prepared start is wired in here. "OK" or "ERR <error>".
std::string prepareOwnedStart(CoreState& state, const std::string& id, std::string features, bool forceV1,
                              const std::string& configuration);

// The reply of a start (the texts of exports/draxo_core.h): "OK <settings>",
// "ERR OPERATION_CANCELLED: <error>" for a cancelled owned start, "ERR <error>" otherwise.
std::string ownedReply(const runtime::Result<std::shared_ptr<engine::Engine>>& result, bool owned);

std::string startPrepared(CoreState& state, const std::string& id, lifecycle::OwnedPayload payload);
std::string stopOwned(CoreState& state, const std::string& id);
// stopOwned, with the running engine's adapter left open for the next start (a tunnel
// that moves to another service); a start that had not come up yet stops as usual.
std::string stopOwnedForMove(CoreState& state, const std::string& id);
// Closes an adapter a moved tunnel left open, when no start took it.
void releaseHeldAdapter(CoreState& state);
std::string renewOwned(CoreState& state, const std::string& id, std::string envelope, std::string roots,
                       std::string features, bool forceV1);

void setNextFeatures(CoreState& state, std::string features, bool forceV1);
std::string startLegacy(CoreState& state, lifecycle::OwnedPayload payload);
std::string renewLegacy(CoreState& state, std::string envelope, std::string roots);
void stopLegacy(CoreState& state);

}  // namespace korvel::core::capi
