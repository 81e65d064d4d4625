#pragma once

// MacosCliControlServer: the local control socket of platforms that serve it from the app.
// Here the runner serves the control pipe, so applyPreference does nothing; stop still
// closes whatever connections were handed to the server and forgets its handle.
//
//   co_await MacosCliControlServer::applyPreference();   // the "cli control socket" step
//   MacosCliControlServer::stop();                       // when the app is finally detached

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// An open connection of the control server.
class CliControlConnection {
 public:
  virtual ~CliControlConnection() = default;
  // Closes at once, without waiting for anything in flight.
  virtual void close() = 0;
};

class MacosCliControlServer {
 public:
  static toolkit::async::Future<void> applyPreference() { return toolkit::async::makeReadyFuture(); }
  // Forgets the server handle, closes every open connection at once and empties the set.
  static void stop();

  // The server's state: a handle (none here) and its open connections.
  static bool hasServer();
  static std::size_t openConnections();
  // Hands an accepted connection to the server (kept until stop).
  static void track(std::shared_ptr<CliControlConnection> connection);
};

}  // namespace korvel::app
