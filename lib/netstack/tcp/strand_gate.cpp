#include "lib/netstack/tcp/strand_gate.h"

#include "lib/netstack/tcp/tcp_host.h"

namespace korvel::netstack::tcp {

bool StrandGate::post(std::function<void(TcpProtocol&)> fn) {
  std::lock_guard lock(_mutex);
  if (_protocol == nullptr) return false;
  return _host->post([self = shared_from_this(), fn = std::move(fn)] {
    if (TcpProtocol* p = self->protocol()) fn(*p);
  });
}

void StrandGate::close() {
  std::lock_guard lock(_mutex);
  _protocol = nullptr;
}

bool StrandGate::open() const {
  std::lock_guard lock(_mutex);
  return _protocol != nullptr;
}

TcpProtocol* StrandGate::protocol() const {
  std::lock_guard lock(_mutex);
  return _protocol;
}

}  // namespace korvel::netstack::tcp
