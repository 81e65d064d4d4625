#pragma once

// SimPipeTable: the named pipes of a simulated machine (a facet of sim::SimHost), and
// SimPipePort, the thin PipePort over it. Tests play the clients:
//
//   sim::SimHost host(clock);
//   auto port = makeSimPipePort(host);                      // what the server gets
//   auto& pipes = host.facet<sim::SimPipeTable>();
//   auto client = pipes.connect(R"(\\.\pipe\KorvelVPN)").client;   // as the runner's user
//   client->write("{\"method\":\"status\"}\n");
//   client->waitForReceived(1, 2s);                        // real time: server threads write
//   std::string got = client->takeReceived();
//
// A client that connects while no instance is waiting queues until one waits (like a
// listening socket's backlog); a client whose user the pipe's security does not allow is
// refused with accessDenied, a name nobody serves with notFound. Bytes from a client are
// buffered without bound; bytes to a client fill the instance's output buffer, and a client
// that never reads keeps the server's writes waiting once it is full.
//
// The pipe threads of the code under test are real threads, so the table blocks them on
// condition variables; nothing here depends on the clock.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/pipe/pipe_port.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

namespace detail {
struct SimPipeState;
struct SimPipeLink;
}  // namespace detail

// A client end of a simulated pipe.
class SimPipeClient {
 public:
  SimPipeClient(std::shared_ptr<detail::SimPipeState> state, std::shared_ptr<detail::SimPipeLink> link);
  // Closes the client's end.
  ~SimPipeClient();
  SimPipeClient(const SimPipeClient&) = delete;
  SimPipeClient& operator=(const SimPipeClient&) = delete;

  // Hands bytes to the server; false once either end has closed.
  bool write(std::string_view bytes);
  // Reads everything the server has written so far.
  std::string takeReceived();
  // Waits (real time) until the client has read `total` bytes since it connected, reading
  // as it goes; answers whether it got there.
  bool waitForReceived(std::size_t total, std::chrono::milliseconds limit);
  // Waits (real time) until an instance took the client.
  bool waitUntilAccepted(std::chrono::milliseconds limit);
  // Waits (real time) until the server ended the connection (disconnected or closed it).
  bool waitForServerClose(std::chrono::milliseconds limit);
  bool accepted() const;
  bool closedByServer() const;
  // Bytes the server wrote that this client has not read yet.
  std::size_t unread() const;
  // Waits (real time), without reading, until at least `bytes` are unread.
  bool waitForUnread(std::size_t bytes, std::chrono::milliseconds limit) const;
  void close();

 private:
  std::shared_ptr<detail::SimPipeState> _state;
  std::shared_ptr<detail::SimPipeLink> _link;
  std::size_t _receivedTotal = 0;
};

class SimPipeTable {
 public:
  explicit SimPipeTable(SimHost& host);
  ~SimPipeTable();
  SimPipeTable(const SimPipeTable&) = delete;
  SimPipeTable& operator=(const SimPipeTable&) = delete;

  // The account the simulated runner process runs as (a SID).
  std::string processUser() const;
  void setProcessUser(std::string user);
  // Makes reading the process's user fail with this text (nullopt: succeed again).
  void failProcessUser(std::optional<std::string> failure);
  // Makes `user` a member of the machine's administrators.
  void addAdministrator(std::string user);

  struct Connect {
    std::shared_ptr<SimPipeClient> client;  // null when refused
    PipeError error;
  };
  // Opens `name` as `user` (the process's user when not given).
  Connect connect(std::string_view name, std::optional<std::string> user = std::nullopt);

  // Instances of `name` that exist (waiting or connected).
  std::size_t instances(std::string_view name) const;
  // Instances of `name` inside waitForClient() right now.
  std::size_t waitingInstances(std::string_view name) const;
  // Wait (real time) until exactly `count` instances of `name` exist / wait for a client.
  bool waitForInstances(std::string_view name, std::size_t count, std::chrono::milliseconds limit) const;
  bool waitForWaitingInstances(std::string_view name, std::size_t count, std::chrono::milliseconds limit) const;

  // While held, cancelIo() is remembered but wakes no read or write of a connected
  // instance: I/O the system is slow to give up. Releasing delivers every cancellation
  // asked for meanwhile. (Waits for a client are cancelled at once, as the server's stop
  // signal ends them on Windows whatever the I/O does.)
  void holdCancellation(bool hold);

  // The port's work.
  ProcessUser readProcessUser();
  PipeOpen createInstance(const PipeInstanceSettings& settings);

 private:
  std::shared_ptr<detail::SimPipeState> _state;
};

class SimPipePort final : public PipePort {
 public:
  explicit SimPipePort(SimHost& host) : _table(host.facet<SimPipeTable>()) {}

  ProcessUser readProcessUser() override { return _table.readProcessUser(); }
  PipeOpen createInstance(const PipeInstanceSettings& settings) override { return _table.createInstance(settings); }

 private:
  SimPipeTable& _table;
};

}  // namespace korvel::platform::win::sim
