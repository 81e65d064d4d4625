#pragma once

#include "lib/runtime/error.h"

#include <cstdint>

namespace korvel::ssh {

// Strict key exchange (the kex-strict-c-v00@openssh.com / kex-strict-s-v00@openssh.com
// extension, announced in the first KEXINIT of each side and in force when both did):
//  - the peer's KEXINIT must be the first message it sends;
//  - until the first exchange has finished, every message but the exchange's own (and a
//    DISCONNECT) is fatal, IGNORE and DEBUG included;
//  - each side's sequence number restarts at 0 right after each NEWKEYS it sends or
//    receives, so that nothing injected before the keys were agreed can shift them.
// The error for a message that broke the second rule.
runtime::Error strictKexViolationError(std::uint8_t number);

}  // namespace korvel::ssh
