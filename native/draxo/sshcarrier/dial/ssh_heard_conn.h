#pragma once

#include "lib/runtime/conn_wrapper.h"

#include <atomic>
#include <memory>

namespace korvel::core::draxo {

// The raw TCP connection as the SSH client sees it: notes whether the node has sent
// anything at all, so that a stalled handshake can be told apart from a silent port.
// Everything else passes straight through, reads made without waiting too: the transport
// makes those only after its first key exchange, when the node has long been heard.
class heardConn final : public runtime::ConnWrapper {
 public:
  explicit heardConn(std::shared_ptr<runtime::Conn> raw) : ConnWrapper(std::move(raw)) {}

  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override;

  // Set by the first read that returned at least one byte.
  bool heard() const { return _heard.load(); }

 private:
  std::atomic<bool> _heard{false};
};

}  // namespace korvel::core::draxo
