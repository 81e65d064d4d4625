#pragma once

// BypassProxy: a local HTTP CONNECT proxy whose connections leave by the physical network
// interface, around a tunnel that captures the default route. The trouble-shooter's check
// reaches its backend hosts through it while the tunnel is being checked.
//
//   auto proxy = BypassProxy::start({.executor = &executor, .hosts = {"api.example.net"},
//                                    .physicalLink = PhysicalLinkIndex});   // throws SocketException
//   proxy->port(); proxy->user(); proxy->secret();   // what the app's requests authenticate with
//   proxy->stop();                                   // closes the listener and every connection
//
// It listens on 127.0.0.1 at a port of the system's choice. A client has kHeadLimit to send
// one CONNECT head of at most kMaxConnectHeadBytes; it passes only with the credentials made
// for this proxy (random, 128 bits each, made at start and never logged), to a host of the
// allowed list (exact, case-insensitive) on port 443. Otherwise it is answered 407 (wrong or
// missing credentials), 403 (another host or port) or 400 (no CONNECT) and closed. The host
// is resolved and dialled through the physical link, asked again for each connection (the
// network changes); no link, no address or no connection within kDialLimit answers 502.
// Then bytes are piped both ways; a side whose writes queue up beyond kHighWater stops the
// other side's reading until it drains. One side's end finishes the other.
//
// Runs on the executor's thread; stop() (or the destructor) there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/tcp_listener.h"

namespace korvel::runner::bypass {

struct BypassProxySettings {
  toolkit::async::Executor* executor = nullptr;
  // The hosts clients may reach; compared in lower case.
  std::vector<std::string> hosts;
  // The interface to dial through, asked per connection; none: no physical network.
  std::function<std::optional<unsigned>()> physicalLink;
  // The port the allowed hosts are reached on.
  std::uint16_t targetPort = 443;
};

class BypassProxy {
 public:
  static constexpr time::Duration kHeadLimit = std::chrono::seconds(10);
  static constexpr time::Duration kDialLimit = std::chrono::seconds(10);
  static constexpr time::Duration kDrainLimit = std::chrono::seconds(5);
  static constexpr std::size_t kHighWater = 1 << 20;
  static constexpr std::size_t kMaxClients = 64;

  static std::unique_ptr<BypassProxy> start(BypassProxySettings settings);
  ~BypassProxy();
  BypassProxy(const BypassProxy&) = delete;
  BypassProxy& operator=(const BypassProxy&) = delete;

  std::uint16_t port() const;
  const std::string& user() const { return _user; }
  const std::string& secret() const { return _secret; }
  // Clients connected now.
  std::size_t clients() const { return _clients.size(); }
  void stop();

  class Client;

 private:
  explicit BypassProxy(BypassProxySettings settings);
  void accept(std::shared_ptr<toolkit::io::net::TcpStream> stream);
  void forget(Client* client);

  BypassProxySettings _settings;
  std::string _user;
  std::string _secret;
  std::unique_ptr<toolkit::io::net::HostResolver> _resolver;
  std::unique_ptr<toolkit::io::net::TcpListener> _listener;
  std::vector<std::shared_ptr<Client>> _clients;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  friend class Client;
};

}  // namespace korvel::runner::bypass
