#include "lib/ssh/server.h"

#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <algorithm>
#include <array>

namespace korvel::ssh {

namespace {

using runtime::Error;
using runtime::Result;

std::optional<SessionRequest> sessionRequestOf(const ChannelRequest& request) {
  SessionRequest session;
  if (request.type == "exec") {
    session.kind = SessionRequest::Kind::exec;
  } else if (request.type == "subsystem") {
    session.kind = SessionRequest::Kind::subsystem;
  } else {
    return std::nullopt;
  }
  WireReader r(request.payload);
  session.name = r.text();
  if (r.finish("session request")) return std::nullopt;
  return session;
}

// Answers the requests of one session channel until it ends: the first exec or subsystem
// goes to the handler, every other request that wants an answer is refused.
asio::awaitable<void> serveSessionRequests(std::shared_ptr<Channel> channel, SessionHandler handler,
                                           bool refuseExec) {
  auto requests = channel->requests();
  bool started = false;
  for (;;) {
    auto request = co_await requests.recv();
    if (!request) co_return;
    std::optional<SessionRequest> session;
    if (!started) session = sessionRequestOf(*request);
    bool accepted = false;
    if (session) {
      const bool refused = refuseExec && session->kind == SessionRequest::Kind::exec;
      accepted = !refused && handler.accept && handler.serve && handler.accept(*session);
    }
    if (request->wantReply) channel->answerRequest(accepted);
    if (accepted) {
      started = true;
      handler.serve(std::move(*session), channel);
    }
  }
}

// The silent-server fault: our identification line, then reading until the end.
asio::awaitable<Error> identifyThenStayQuiet(std::shared_ptr<runtime::Conn> conn) {
  static constexpr std::string_view kLine = "SSH-2.0-KorvelSSH_1.0\r\n";
  auto written = co_await conn->write(std::as_bytes(std::span(kLine.data(), kLine.size())));
  if (!written.ok()) co_return written.error;
  std::array<std::byte, 4096> buffer{};
  for (;;) {
    auto got = co_await conn->read(buffer);
    if (!got.ok()) co_return got.error;
  }
}

}  // namespace

std::function<bool(std::string_view user, const PublicKey& key)> allowKeys(std::vector<PublicKey> keys) {
  return [keys = std::move(keys)](std::string_view, const PublicKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
}

asio::awaitable<Result<std::shared_ptr<ServerConnection>>> acceptClient(runtime::Runtime& runtime,
                                                                       std::shared_ptr<runtime::Conn> conn,
                                                                       ServerSettings settings) {
  if (settings.faults.silentAfterIdentification) {
    Error err = co_await identifyThenStayQuiet(conn);
    conn->close();
    co_return err;
  }
  TransportSettings transportSettings;
  transportSettings.role = Role::server;
  transportSettings.algorithms = settings.algorithms;
  transportSettings.hostKeys = settings.hostKeys;
  transportSettings.serverSigAlgs = settings.userKeyAlgorithms;
  if (settings.rekeyAfterBytes != 0) transportSettings.rekeyAfterBytes = settings.rekeyAfterBytes;
  auto transport = co_await Transport::start(runtime, conn, std::move(transportSettings));
  if (!transport) co_return transport.error();

  ServerAuthSettings authSettings;
  authSettings.authorize = settings.authorize;
  authSettings.banner = settings.banner;
  authSettings.refusePipelined = settings.faults.refusePipelined;
  authSettings.silentAfterBanner = settings.faults.silentAfterBanner;
  authSettings.acceptedAlgorithms = settings.userKeyAlgorithms;
  auto auth = co_await authenticateServer(*transport, std::move(authSettings));
  if (auth.error) {
    (*transport)->close();
    co_return auth.error;
  }

  MuxSettings muxSettings;
  muxSettings.limits = settings.limits;
  muxSettings.answerChannelRequests = false;
  muxSettings.maxChannels = settings.maxChannels;
  muxSettings.ignorePeerWindow = settings.faults.ignorePeerWindow;
  const std::uint64_t refuse = settings.faults.refuseChannel;
  muxSettings.acceptSession = [refuse](std::uint64_t index) { return index != refuse; };
  const bool refuseExec = settings.faults.refuseExec;
  muxSettings.onChannel = [&runtime, handler = settings.sessions, refuseExec](std::shared_ptr<Channel> channel) {
    runtime.spawn(serveSessionRequests(std::move(channel), handler, refuseExec));
  };
  auto mux = Mux::start(runtime, *transport, std::move(muxSettings));
  co_return std::make_shared<ServerConnection>(std::move(mux), std::move(auth));
}

}  // namespace korvel::ssh
