#include "lib/ssh/auth_client.h"

#include "lib/runtime/chan.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/userauth_messages.h"
#include "lib/ssh/wire.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>

namespace korvel::ssh {

namespace {

using runtime::Error;
using runtime::Result;

std::string methodsText(const std::vector<std::string>& methods) {
  return methods.empty() ? std::string("none") : joinNameList(methods);
}

struct WriteOutcome {
  Error error;
};

// One run of the client's authentication; lives in the frame of authenticateClient.
class ClientAuthenticator {
 public:
  ClientAuthenticator(std::shared_ptr<Transport> transport, ClientAuthSettings settings)
      : _transport(std::move(transport)), _settings(std::move(settings)) {}

  asio::awaitable<ClientAuthResult> run() {
    _result.error = co_await authenticate();
    co_return _result;
  }

 private:
  asio::awaitable<Error> authenticate() {
    if (!_settings.signer) return failWith(Error::make(runtime::ErrorKind::invalidArgument, "ssh: no signer"));
    return authenticateWithSigner();
  }

  static asio::awaitable<Error> failWith(Error err) { co_return err; }

  asio::awaitable<Error> authenticateWithSigner() {
    const bool pipelined = _settings.pipelined && canPipeline(*_settings.signer);
    Bytes early;
    if (pipelined) {
      auto request = signedRequest();
      if (!request) co_return request.error();
      early = std::move(*request);
    }
    if (auto err = co_await _transport->writePacket(serviceRequestMessage(kServiceUserauth))) co_return err;
    // The early request is written by a task of its own while we read the service
    // accept: a server may write its accept before it reads anything more, and on a
    // connection without buffering both writes would wait for each other.
    runtime::Chan<WriteOutcome> earlyWritten(1);
    if (pipelined) {
      _result.pipelined = PipelinedAuthOutcome::unanswered;
      asio::co_spawn(co_await asio::this_coro::executor, writeEarly(_transport, std::move(early), earlyWritten),
                     asio::detached);
    }

    auto accept = co_await readAnswer();
    if (pipelined) {
      // A failed read ends the login: closing now keeps the early write from waiting on a
      // peer that no longer reads.
      if (!accept) _transport->close();
      auto written = co_await earlyWritten.recv();
      if (accept && written && written->error) co_return written->error;
    }
    if (!accept) co_return pipelined ? pipelinedFailure(accept.error()) : accept.error();
    if (auto err = checkServiceAccept(*accept)) co_return err;

    if (pipelined) {
      auto answer = co_await readAnswer();
      if (!answer) co_return pipelinedFailure(answer.error());
      if ((*answer)[0] == msg::kUserauthSuccess) {
        _result.pipelined = PipelinedAuthOutcome::accepted;
        co_return Error();
      }
      // A failure, or anything else: the ordinary sequence follows.
      _result.pipelined = PipelinedAuthOutcome::refusedWithFailure;
    }
    co_return co_await ordinarySequence();
  }

  // "none" first (a server may let us in without a key, and its failure lists the
  // methods), then the signed public-key request.
  asio::awaitable<Error> ordinarySequence() {
    if (auto err = co_await _transport->writePacket(noneRequestMessage(_settings.user, kServiceConnection))) {
      co_return err;
    }
    auto answer = co_await readAnswer();
    if (!answer) co_return answer.error();
    if ((*answer)[0] == msg::kUserauthSuccess) co_return Error();
    auto failure = parseUserauthFailure(*answer);
    if (!failure) co_return failure.error();
    const auto& methods = failure->methods;
    if (std::find(methods.begin(), methods.end(), kMethodPublicKey) == methods.end()) {
      co_return sshError(SshErrorKind::authRefused,
                         "ssh: no authentication method accepted (server offers " + methodsText(methods) + ")");
    }

    auto request = signedRequest();
    if (!request) co_return request.error();
    if (auto err = co_await _transport->writePacket(std::move(*request))) co_return err;
    answer = co_await readAnswer();
    if (!answer) co_return answer.error();
    if ((*answer)[0] == msg::kUserauthSuccess) co_return Error();
    failure = parseUserauthFailure(*answer);
    if (!failure) co_return failure.error();
    if (failure->partialSuccess) {
      co_return sshError(SshErrorKind::partialSuccess, "ssh: key accepted, but the server also wants " +
                                                           methodsText(failure->methods));
    }
    co_return sshError(SshErrorKind::authFailed, "ssh: public key " + _settings.signer->publicKey().fingerprint() +
                                                     " refused for user \"" + _settings.user + "\"");
  }

  static asio::awaitable<void> writeEarly(std::shared_ptr<Transport> transport, Bytes request,
                                          runtime::Chan<WriteOutcome> written) {
    written.trySend(WriteOutcome{co_await transport->writePacket(std::move(request))});
  }

  // Signed with the algorithm the server verifies, as far as its "server-sig-algs" tells
  // (it came with the server's first NEWKEYS, so it has been read by the time the
  // service accept has; a pipelined request goes before that, with an Ed25519 key only).
  Result<Bytes> signedRequest() {
    auto& signer = *_settings.signer;
    const Bytes& blob = signer.publicKey().blob();
    const std::string algorithm = chooseSignatureAlgorithm(signer, _transport->serverSigAlgs());
    const Bytes data =
        publicKeySignedData(_transport->sessionId(), _settings.user, kServiceConnection, algorithm, blob);
    auto signature = signer.signWith(algorithm, data);
    if (!signature) return signature.error().wrap("ssh: signing the authentication request");
    return publicKeyRequestMessage(_settings.user, kServiceConnection, algorithm, blob, *signature);
  }

  // The next message for authentication, banners skipped.
  asio::awaitable<Result<Bytes>> readAnswer() {
    for (;;) {
      auto packet = co_await _transport->readPacket();
      if (!packet) co_return packet.error();
      if (packet->empty()) continue;
      if ((*packet)[0] == msg::kUserauthBanner) {
        ++_result.banners;
        continue;
      }
      const std::uint8_t number = (*packet)[0];
      if (number != msg::kServiceAccept && (number < msg::kUserauthRequest || number > 79)) {
        co_return sshError(SshErrorKind::unexpectedMessage,
                           "ssh: unexpected " + std::string(messageName(number)) + " during authentication");
      }
      co_return std::move(*packet);
    }
  }

  Error checkServiceAccept(const Bytes& packet) {
    if (packet[0] != msg::kServiceAccept) {
      return sshError(SshErrorKind::unexpectedMessage,
                      "ssh: expected SSH_MSG_SERVICE_ACCEPT, got " + std::string(messageName(packet[0])));
    }
    auto service = parseServiceMessage(packet, msg::kServiceAccept);
    if (!service) return service.error();
    if (*service != kServiceUserauth) {
      return sshError(SshErrorKind::serviceRefused, "ssh: server accepted service \"" + *service + "\"");
    }
    return {};
  }

  // The pipelined request went out and the connection ended before its answer: a
  // DISCONNECT is the server's refusal; anything else leaves it unanswered.
  Error pipelinedFailure(Error err) {
    if (!isSsh(err, SshErrorKind::disconnectReceived)) return err;
    _result.pipelined = PipelinedAuthOutcome::refusedWithDisconnect;
    return Error::join({sshError(SshErrorKind::pipelinedAuthRefused,
                                 "ssh: pipelined authentication refused: the server disconnected"),
                        err});
  }

  std::shared_ptr<Transport> _transport;
  ClientAuthSettings _settings;
  ClientAuthResult _result;
};

}  // namespace

asio::awaitable<ClientAuthResult> authenticateClient(std::shared_ptr<Transport> transport, ClientAuthSettings settings) {
  ClientAuthenticator authenticator(std::move(transport), std::move(settings));
  co_return co_await authenticator.run();
}

}  // namespace korvel::ssh
