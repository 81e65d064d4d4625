#pragma once

// Handing a carrier's standard input and output from the process sshd starts for it to the
// broker that keeps the sessions, so that the broker reads and writes sshd's pipes itself
// and no process copies the carrier's bytes in between. The carrier's process stays until
// the broker says the carrier ended, and exits with the status the broker gives; sshd sees
// the carrier's end when the broker closes its copies of the pipes.

#include "lib/runtime/conn.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/wake_signal.h"

#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>

#include <memory>
#include <string>

namespace korvel::testing::draxo_node {

using HandoverSocket = asio::local::stream_protocol::socket;

// The carrier's process: hands standard input and output to the broker at `socketPath`
// and waits until the broker has served the carrier on them (or ended); answers the exit
// status the broker gives (1 when it went away without one).
int handStdioToBroker(const std::string& socketPath);

// A handed carrier as a stream connection over the pipes, which tells when it is closed:
// a session that another channel's session takes over holds the carrier on after the
// broker's own serving of it has returned.
class HandedCarrier final : public runtime::ConnWrapper {
 public:
  using ConnWrapper::ConnWrapper;
  runtime::Error close() override;
  // Returns once close() was called (one waiter).
  asio::awaitable<void> waitClosed() const;

 private:
  runtime::WakeSignal _closed;
};

// The broker, for one connection to its socket: the handed carrier, or nullptr when the
// connection brought none (it is then closed). The carrier is closed when the process
// that handed it goes away first.
asio::awaitable<std::shared_ptr<HandedCarrier>> receiveHandedCarrier(runtime::Runtime& rt,
                                                                     std::shared_ptr<HandoverSocket> control);

// The broker, once it is done with the handed carrier: closes its pipes (sshd's end of the
// carrier's output) and gives the process its exit status.
asio::awaitable<void> releaseHandedCarrier(std::shared_ptr<HandoverSocket> control,
                                           std::shared_ptr<HandedCarrier> carrier);

}  // namespace korvel::testing::draxo_node
