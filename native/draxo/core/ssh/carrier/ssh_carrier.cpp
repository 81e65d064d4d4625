#include "native/draxo/core/ssh/carrier/ssh_carrier.h"

namespace korvel::core::draxo {

sshCarrier::~sshCarrier() { close(); }

runtime::Error sshCarrier::close() {
  if (_closed.exchange(true)) return {};
  const auto released = _client->release();
  if (released.last) {
    _channel->close();
    return released.closeError;
  }
  return _channel->close();
}

void sshCarrier::Abort() { _client->close(); }

}  // namespace korvel::core::draxo
