#include "lib/ssh/client.h"

#include "lib/ssh/auth_client.h"

namespace korvel::ssh {

namespace {

using runtime::Error;
using runtime::Result;

enum class SessionKind { subsystem, exec };

asio::awaitable<Result<std::shared_ptr<Channel>>> openRunning(std::shared_ptr<Mux> mux, SessionKind kind,
                                                             std::string name, runtime::CancelToken token) {
  auto channel = co_await mux->openSession(token);
  if (!channel) co_return channel.error();
  auto& ch = *channel;
  Error err;
  if (kind == SessionKind::subsystem) {
    err = co_await ch->requestSubsystem(std::move(name), token);
  } else {
    err = co_await ch->requestExec(std::move(name), token);
  }
  if (err) {
    ch->close();
    co_return err;
  }
  co_return std::move(ch);
}

}  // namespace

asio::awaitable<DialResult> Client::dial(runtime::Runtime& runtime, std::shared_ptr<runtime::Conn> conn,
                                         ClientSettings settings) {
  DialResult result;
  if (settings.user.empty() || !settings.signer || settings.pinnedHostKey.empty()) {
    conn->close();
    result.error = Error::make(runtime::ErrorKind::invalidArgument,
                               "ssh: a dial needs a user, a signer and a pinned host key");
    co_return result;
  }
  TransportSettings transportSettings;
  transportSettings.role = Role::client;
  transportSettings.algorithms = settings.algorithms;
  transportSettings.pinnedHostKey = settings.pinnedHostKey;
  if (settings.rekeyAfterBytes != 0) transportSettings.rekeyAfterBytes = settings.rekeyAfterBytes;
  auto transport = co_await Transport::start(runtime, conn, std::move(transportSettings));
  if (!transport) {
    result.error = transport.error();
    co_return result;
  }

  // Built as a named value: g++ 12 mishandles a braced temporary as a coroutine argument.
  ClientAuthSettings authSettings{settings.user, settings.signer, settings.pipelinedAuth};
  auto auth = co_await authenticateClient(*transport, std::move(authSettings));
  result.pipelined = auth.pipelined;
  if (auth.error) {
    (*transport)->close();
    result.error = auth.error;
    co_return result;
  }
  MuxSettings muxSettings;
  muxSettings.limits = settings.limits;
  muxSettings.answerChannelRequests = true;
  result.client = std::make_shared<Client>(Mux::start(runtime, *transport, std::move(muxSettings)), auth.pipelined);
  co_return result;
}

Client::~Client() { _mux->close(); }

asio::awaitable<Result<std::shared_ptr<Channel>>> Client::openSession(runtime::CancelToken token) {
  return _mux->openSession(std::move(token));
}

asio::awaitable<Result<std::shared_ptr<Channel>>> Client::openSubsystem(std::string name, runtime::CancelToken token) {
  return openRunning(_mux, SessionKind::subsystem, std::move(name), std::move(token));
}

asio::awaitable<Result<std::shared_ptr<Channel>>> Client::openExec(std::string command, runtime::CancelToken token) {
  return openRunning(_mux, SessionKind::exec, std::move(command), std::move(token));
}

}  // namespace korvel::ssh
