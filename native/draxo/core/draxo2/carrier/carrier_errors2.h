#pragma once

// The node's refusals of a protocol 2 carrier, and the exit statuses that carry them.

#include "lib/runtime/error.h"

#include <cstdint>

namespace korvel::core::draxo2 {

// The command a protocol 2 carrier asks the node to run, as an SSH "exec" request.
inline constexpr const char* kDraxo2Command = "korvel-draxo2";

// Exit statuses of the command: no session slot free now; protocol 2 not offered.
inline constexpr std::uint32_t kExitNoSlot = 75;
inline constexpr std::uint32_t kExitUnsupported = 126;

// The node refused the "exec" request, or the command ended with status 126:
// "draxo2: node does not offer DRAXO/2".
const runtime::Error& ErrUnsupported();
// The command ended with status 75: "draxo2: node has no free session slot".
const runtime::Error& errNoSlot();

// The error an exit status stands for: errNoSlot, ErrUnsupported, or none for any other
// status (and for none at all).
runtime::Error exitStatusError(std::int64_t code);

}  // namespace korvel::core::draxo2
