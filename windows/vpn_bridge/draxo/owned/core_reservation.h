#pragma once

// The core's side of an owned start: its reservation under the operation id, and the
// action that gives it back (the core's owned stop of that id).
//
//   std::string reply;
//   AcquireWithReleaseAction(*op,
//       [&] { return PrepareOwnedDraxoStart(core, op->id, features, force, notice, reply); },
//       StopOwnedReleaseAction(core, op->id));

#include <functional>
#include <string>

#include "windows/vpn_bridge/draxo/core/core_binding.h"

namespace korvel::runner::owned_draxo {

// The text that stands for a reservation the core answered nothing to.
inline constexpr const char* kNoReservationReceipt = "ERR no owned reservation receipt";

// Reserves the start in the core; with a notice configuration and a core that takes one,
// the reservation carries it (else it is dropped). `reply` keeps the core's answer. True
// when the answer begins "OK".
bool PrepareOwnedDraxoStart(const DraxoCoreBinding& core, const std::string& id, const std::string& features,
                            bool forceDraxo1, const std::string& noticeConfiguration, std::string& reply);

// The core's owned stop of `id`; it counts as done only on exactly "OK".
std::function<bool()> StopOwnedReleaseAction(const DraxoCoreBinding& core, std::string id);

}  // namespace korvel::runner::owned_draxo
