#include "native/draxo/sshcarrier/conn/ssh_shared_client.h"

namespace korvel::core::draxo {

void sharedClient::hold() {
  std::lock_guard lock(_mutex);
  ++_refs;
}

sharedClient::Released sharedClient::release() {
  {
    std::lock_guard lock(_mutex);
    --_refs;
    if (_refs > 0 || _closed) return {};
    _closed = true;
  }
  return {true, closeTransport()};
}

void sharedClient::close() {
  {
    std::lock_guard lock(_mutex);
    if (_closed) return;
    _closed = true;
  }
  closeTransport();
}

runtime::Error sharedClient::closeTransport() {
  if (_raw) return _raw->close();
  if (_client) _client->abort();
  return {};
}

int sharedClient::refs() const {
  std::lock_guard lock(_mutex);
  return _refs;
}

bool sharedClient::closed() const {
  std::lock_guard lock(_mutex);
  return _closed;
}

}  // namespace korvel::core::draxo
