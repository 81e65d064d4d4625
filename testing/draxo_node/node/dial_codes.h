#pragma once

// The code a node refuses an open with when its destination cannot be reached.

#include "lib/runtime/error.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::testing::draxo_node {

inline core::draxo::Code dialFailureCode(const runtime::Error& err) {
  if (runtime::is(err, runtime::ErrorKind::refused)) return core::draxo::ConnectionRefused;
  if (err.isTimeout()) return core::draxo::ConnectTimeout;
  if (runtime::is(err, runtime::ErrorKind::noSuchHost)) return core::draxo::DNSFailure;
  return core::draxo::Unreachable;
}

}  // namespace korvel::testing::draxo_node
