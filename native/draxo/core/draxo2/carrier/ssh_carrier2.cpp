/*
 * Closes an SSH carrier once and passes stall reports down to the TCP connection beneath it.
 */
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"

namespace korvel::core::draxo2 {

runtime::Error SSHCarrier::close() {
  runtime::Error err;
  std::call_once(once, [&] {
    err = _raw->close();
    _client->abort();
  });
  return err;
}

void SSHCarrier::MarkStalled() { markConnStalled(*_raw); }

void MarkStalled(const std::shared_ptr<SSHCarrier>& carrier) {
  if (carrier) carrier->MarkStalled();
}

void markConnStalled(runtime::Conn& conn) {
  if (auto* marker = conn.as<runtime::StallMarker>()) marker->markStalled();
}

void markRWCStalled(const std::shared_ptr<runtime::Conn>& rwc) {
  if (!rwc) return;
  // Tried first because SSHCarrier does not offer StallMarker among its capabilities:
  // markConnStalled on the carrier itself would do nothing.
  if (auto* ssh = dynamic_cast<SSHCarrier*>(rwc.get())) {
    ssh->MarkStalled();
    return;
  }
  markConnStalled(*rwc);
}

}  // namespace korvel::core::draxo2
