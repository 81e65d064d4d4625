#include "native/draxo/sshcarrier/conn/ssh_carrier.h"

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

asio::awaitable<runtime::Error> sshCarrier::closeGracefully() {
  std::shared_ptr<runtime::Conn> self = shared_from_this();
  co_return closeCarrierGracefully(_rt, self);
}

runtime::Error sshCarrier::abort() {
  if (!_sessionRunning) return close();
  abortCarrier(*this);
  return {};
}

}  // namespace korvel::core::draxo
