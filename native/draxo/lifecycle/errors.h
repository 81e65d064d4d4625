#pragma once

// The errors of owned operations. Each is one value, told apart by identity
// (runtime::is(err, ErrBusy())), and its text crosses the C interface as it stands.

#include "lib/runtime/error.h"

namespace korvel::core::lifecycle {

// "draxo: original operation id required": the id is not 32 lower-case hex characters.
const runtime::Error& ErrOwnedStartID();
// "draxo: already running or stopping".
const runtime::Error& ErrBusy();
// "draxo: unknown original operation".
const runtime::Error& ErrOwnedStartUnknown();
// "draxo: original owned operation canceled" (kind cancelled).
const runtime::Error& ErrOwnedStartCanceled();
// The general cancellation of a start attempt ("context canceled", kind cancelled).
const runtime::Error& ErrCanceled();

// Whether the error is, or wraps, a cancellation.
bool isCancellation(const runtime::Error& err);

}  // namespace korvel::core::lifecycle
