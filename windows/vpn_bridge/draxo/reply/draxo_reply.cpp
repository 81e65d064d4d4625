/*
 * Sends a Draxo failure through the raw result and logs any answer that comes too late.
 */
#include "windows/vpn_bridge/draxo/reply/draxo_reply.h"

namespace korvel::runner {

bool DraxoReply::error(const DraxoFailure& failure) const {
  if (_raw.answered() || !_raw.error(failure.code, failure.message)) {
    _log->write("WARNING: ignored a second answer to " + _bridge.method());
    return false;
  }
  return true;
}

}  // namespace korvel::runner
