#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/channel.h"
#include "lib/ssh/mux.h"
#include "lib/ssh/pipelined_auth.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/signer.h"
#include "lib/ssh/transport.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace korvel::ssh {

struct ClientSettings {
  std::string user;
  std::shared_ptr<Signer> signer;
  // The only host key accepted (compared by wire encoding during the key exchange).
  PublicKey pinnedHostKey;
  // Offer lists; empty lists offer the defaults.
  AlgorithmLists algorithms;
  // Ask for pipelined public-key authentication.
  bool pipelinedAuth = false;
  ChannelLimits limits;
  // Re-key after this many bytes under one set of keys; 0 keeps the transport's default.
  std::uint64_t rekeyAfterBytes = 0;
};

class Client;

// What a dial gave: the client, or the error; and in either case what became of a
// pipelined authentication, so that a caller can remember a refusal.
struct DialResult {
  std::shared_ptr<Client> client;
  runtime::Error error;
  PipelinedAuthOutcome pipelined = PipelinedAuthOutcome::notAttempted;
};

// An SSH client connection: transport, user authentication and the connection protocol
// over one caller-supplied connection. The connection's deadlines bound the dial (this
// layer's one time-out of its own is the transport's wait for the server's version line,
// and it has no keep-alive); clear them once the dial is done.
// Destroying the client, like abort(), ends the connection and all its channels.
class Client {
 public:
  // Runs the transport handshake, authentication and starts the connection protocol.
  // On failure the connection is closed. Errors: invalidArgument for settings without a
  // user, a signer or a pinned key; the transport's and authentication's errors.
  static asio::awaitable<DialResult> dial(runtime::Runtime& runtime, std::shared_ptr<runtime::Conn> conn,
                                          ClientSettings settings);

  Client(std::shared_ptr<Mux> mux, PipelinedAuthOutcome pipelined) : _mux(std::move(mux)), _pipelined(pipelined) {}
  ~Client();

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // A "session" channel (SSH channelOpenFailed when the server refuses it).
  asio::awaitable<runtime::Result<std::shared_ptr<Channel>>> openSession(runtime::CancelToken token = {});
  // A session channel running the subsystem / the command. A refused request closes the
  // channel and fails with SSH channelRequestRefused. The token bounds the whole of it
  // (the open and the request's answer): when it ends first, the channel is closed and
  // the token's error comes back (cancelled, or deadline exceeded).
  asio::awaitable<runtime::Result<std::shared_ptr<Channel>>> openSubsystem(std::string name,
                                                                           runtime::CancelToken token = {});
  asio::awaitable<runtime::Result<std::shared_ptr<Channel>>> openExec(std::string command,
                                                                      runtime::CancelToken token = {});

  PipelinedAuthOutcome pipelinedAuth() const { return _pipelined; }
  Mux& mux() const { return *_mux; }
  const std::shared_ptr<Transport>& transport() const { return _mux->transport(); }
  // The connection under SSH, as the caller handed it in.
  const std::shared_ptr<runtime::Conn>& rawConn() const { return _mux->transport()->conn(); }

  // Ends the connection and every channel on it; the connection underneath is closed at
  // once.
  void abort() { _mux->close(); }
  runtime::Error error() const { return _mux->error(); }
  asio::awaitable<runtime::Error> done() const { return _mux->done(); }

 private:
  std::shared_ptr<Mux> _mux;
  PipelinedAuthOutcome _pipelined;
};

}  // namespace korvel::ssh
