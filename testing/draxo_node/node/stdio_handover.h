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
#include <mutex>
#include <string>

namespace korvel::testing::draxo_node {

using HandoverSocket = asio::local::stream_protocol::socket;

// The carrier's process: hands standard input and output to the broker at `socketPath`
// and waits until the broker has served the carrier on them (or ended); answers the exit
// status the broker gives (1 when it went away without one).
int handStdioToBroker(const std::string& socketPath);

// A handed carrier as a stream connection over the pipes, which tells when it is closed:
// a session that another channel's session takes over holds the carrier on after the
// broker's own serving of it has returned. That session may run on another runtime than
// the one the carrier was handed to: the carrier is used on one runtime's thread at a time,
// its user's.
class HandedCarrier final : public runtime::ConnWrapper {
 public:
  // `user`: the runtime whose thread uses the carrier first (its descriptors are made on it).
  HandedCarrier(runtime::Runtime& user, std::shared_ptr<runtime::Conn> inner)
      : ConnWrapper(std::move(inner)), _user(&user) {}

  runtime::Error close() override;
  // Returns once close() was called (one waiter; from any thread).
  asio::awaitable<void> waitClosed() const;

  // Called on `user`'s thread by a session that takes the carrier over there, before it
  // uses it: closes from outside (closeOnUsersThread) run there from now on.
  void moveTo(runtime::Runtime& user);
  // Closes the carrier on its user's thread, from any thread (at once on that thread).
  static void closeOnUsersThread(std::shared_ptr<HandedCarrier> carrier);

 private:
  runtime::WakeSignal _closed;
  std::mutex _userMutex;
  runtime::Runtime* _user;  // guarded by _userMutex
};

// The broker, for one connection to its socket: the handed carrier, or nullptr when the
// connection brought none (it is then closed). The carrier's descriptors are made on `rt`,
// which also watches the process that handed it: the carrier is closed when that process
// goes away first.
asio::awaitable<std::shared_ptr<HandedCarrier>> receiveHandedCarrier(runtime::Runtime& rt,
                                                                     std::shared_ptr<HandoverSocket> control);

// The broker, once it is done with the handed carrier: closes its pipes (sshd's end of the
// carrier's output) and gives the process its exit status.
asio::awaitable<void> releaseHandedCarrier(std::shared_ptr<HandoverSocket> control,
                                           std::shared_ptr<HandedCarrier> carrier);

}  // namespace korvel::testing::draxo_node
