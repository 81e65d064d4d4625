#pragma once

#include "lib/netstack/tcp/socket_state.h"
#include "lib/netstack/tcp/strand_gate.h"
#include "lib/runtime/error.h"

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>

namespace korvel::netstack::tcp {

class Connection;

// What opening a connection on the strand gave: its socket, or the error why not.
struct OpenedSocket {
  std::shared_ptr<SocketState> socket;
  std::weak_ptr<Connection> connection;
  runtime::Error error;
};

// Runs `open` on the protocol's strand and waits for its answer from any thread. When the
// strand never runs it (the stack stopped first) the answer is the stack-stopped error,
// so the caller never waits for ever.
asio::awaitable<OpenedSocket> openOnStrand(std::shared_ptr<StrandGate> gate,
                                           std::function<OpenedSocket(TcpProtocol&)> open);

}  // namespace korvel::netstack::tcp
