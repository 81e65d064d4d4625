/*
 * Sorts errors for the pools' callers and hands out the fixed errors they test for. The two checks
 * go by an error's kind or protocol code, not its text; the other functions return references to
 * shared objects, two of them built on first use.
 */
#include "native/draxo/pools/pool_errors.h"

#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"

namespace korvel::core::pools {

bool isTerminal(const runtime::Error& err) { return ports::isTerminalCarrierError(err); }

bool retryElsewhere(const runtime::Error& err) {
  // No error means nothing to retry.
  if (!err) return false;
  if (runtime::is(err, runtime::ErrorKind::closed)) return true;
  const auto code = draxo::codeOf(err);
  return code && (*code == draxo::LimitExceeded || *code == draxo::Draining);
}

const runtime::Error& ErrNoExitHint() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::invalidArgument, "DRAXO exit hint unsupported by this entry");
  return err;
}

const runtime::Error& ErrNoCarrier() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::unreachable, "DRAXO no carrier available");
  return err;
}

const runtime::Error& ErrUnsupported() { return ports::ErrDraxo2Unsupported(); }

}  // namespace korvel::core::pools
