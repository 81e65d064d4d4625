#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/auth_server.h"
#include "lib/ssh/channel.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/mux.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/transport.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

// What a client asked a session channel to run.
struct SessionRequest {
  enum class Kind { exec, subsystem };
  Kind kind = Kind::exec;
  // The command or the subsystem name.
  std::string name;
};

// The server's part in a session channel. accept() decides on the first "exec" or
// "subsystem" request (none, or false, refuses it); once the acceptance is on its way,
// serve() gets the channel, to serve as a connection, and must not block: it starts a
// task. Both run on the connection's tasks.
struct SessionHandler {
  std::function<bool(const SessionRequest&)> accept;
  std::function<void(SessionRequest, std::shared_ptr<Channel>)> serve;
};

// Faults for tests that no ordinary server can be made to show.
struct ServerFaults {
  PipelinedRefusal refusePipelined = PipelinedRefusal::none;
  // Every "exec" request is refused.
  bool refuseExec = false;
  // The session channel open with this number (from 1) is refused; 0 refuses none.
  std::uint64_t refuseChannel = 0;
  // Sends the identification line, then nothing at all.
  bool silentAfterIdentification = false;
  // Sends an authentication banner, then never answers.
  bool silentAfterBanner = false;
  // Channel writes ignore the client's window.
  bool ignorePeerWindow = false;
};

struct ServerSettings {
  std::vector<std::shared_ptr<HostKeySigner>> hostKeys;
  AlgorithmLists algorithms;
  // Whether this user may log in with this key.
  std::function<bool(std::string_view user, const PublicKey& key)> authorize;
  SessionHandler sessions;
  // An authentication banner sent before the first answer, when not empty.
  std::string banner;
  // The signature algorithms user keys may sign with, announced as "server-sig-algs";
  // empty: every one this layer verifies.
  std::vector<std::string> userKeyAlgorithms;
  ChannelLimits limits;
  // Channels one client may have at once; further opens are refused.
  std::size_t maxChannels = kDefaultMaxChannels;
  std::uint64_t rekeyAfterBytes = 0;
  ServerFaults faults;
};

// An authorization check that lets any user in with one of `keys` (compared by wire
// encoding), as an authorized_keys file does.
std::function<bool(std::string_view user, const PublicKey& key)> allowKeys(std::vector<PublicKey> keys);

// One client connection accepted by the server role. Destroying it, like close(), ends
// the connection.
class ServerConnection {
 public:
  ServerConnection(std::shared_ptr<Mux> mux, ServerAuthResult auth) : _mux(std::move(mux)), _auth(std::move(auth)) {}
  ~ServerConnection() { _mux->close(); }

  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  const std::string& user() const { return _auth.user; }
  const PublicKey& userKey() const { return _auth.key; }
  // The signature algorithm the client logged in with.
  const std::string& userKeyAlgorithm() const { return _auth.algorithm; }
  // The client's first request was a signed public-key request.
  bool pipelinedAuth() const { return _auth.pipelined; }
  Mux& mux() const { return *_mux; }

  void close() { _mux->close(); }
  asio::awaitable<runtime::Error> done() const { return _mux->done(); }

 private:
  std::shared_ptr<Mux> _mux;
  ServerAuthResult _auth;
};

// Serves one client over `conn`: the transport with the host keys, authentication against
// `authorize`, then session channels with the handler. Answers once the client has logged
// in; channels are then served on the runtime. On failure the connection is closed.
asio::awaitable<runtime::Result<std::shared_ptr<ServerConnection>>> acceptClient(runtime::Runtime& runtime,
                                                                                std::shared_ptr<runtime::Conn> conn,
                                                                                ServerSettings settings);

}  // namespace korvel::ssh
