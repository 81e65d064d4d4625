#include "lib/ssh/auth_server.h"

#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/userauth_messages.h"

#include <algorithm>

namespace korvel::ssh {

namespace {

using runtime::Error;

// Whether a request proves the key: a signature by it, with an algorithm of its type,
// over this session's data.
bool signatureValid(const Transport& transport, const UserauthRequest& request, const PublicKey& key) {
  if (keyTypeForAlgorithm(request.algorithm) != key.type()) return false;
  const Bytes data = publicKeySignedData(transport.sessionId(), request.user, request.service, request.algorithm,
                                         request.keyBlob);
  return key.verify(request.algorithm, data, request.signature);
}

asio::awaitable<Error> failure(std::shared_ptr<Transport> transport) {
  const std::vector<std::string> methods{std::string(kMethodPublicKey)};
  co_return co_await transport->writePacket(userauthFailureMessage(methods, false));
}

// Reads (and drops) whatever comes until the connection ends: a server gone silent.
asio::awaitable<Error> stayQuiet(std::shared_ptr<Transport> transport) {
  for (;;) {
    auto packet = co_await transport->readPacket();
    if (!packet) co_return packet.error();
  }
}

}  // namespace

asio::awaitable<ServerAuthResult> authenticateServer(std::shared_ptr<Transport> transport, ServerAuthSettings settings) {
  ServerAuthResult result;
  auto packet = co_await transport->readPacket();
  if (!packet) {
    result.error = packet.error();
    co_return result;
  }
  auto service = parseServiceMessage(*packet, msg::kServiceRequest);
  if (!service || *service != kServiceUserauth) {
    co_await transport->disconnect(disconnect::kServiceNotAvailable, "service not available");
    result.error = service ? sshError(SshErrorKind::serviceRefused, "ssh: client asked for service \"" + *service + "\"")
                           : service.error();
    co_return result;
  }
  if (auto err = co_await transport->writePacket(serviceAcceptMessage(kServiceUserauth))) {
    result.error = err;
    co_return result;
  }

  for (std::size_t attempt = 0;; ++attempt) {
    packet = co_await transport->readPacket();
    if (!packet) {
      result.error = packet.error();
      co_return result;
    }
    auto request = parseUserauthRequest(*packet);
    if (!request) {
      co_await transport->disconnect(disconnect::kProtocolError, "expected a user authentication request");
      result.error = request.error();
      co_return result;
    }
    const bool first = attempt == 0;
    if (first && (!settings.banner.empty() || settings.silentAfterBanner)) {
      if (auto err = co_await transport->writePacket(userauthBannerMessage(settings.banner))) {
        result.error = err;
        co_return result;
      }
    }
    if (settings.silentAfterBanner) {
      result.error = co_await stayQuiet(transport);
      co_return result;
    }
    const bool early = first && request->method == kMethodPublicKey && request->signedRequest;
    if (first) result.pipelined = early;
    if (early && settings.refusePipelined == PipelinedRefusal::disconnect) {
      co_await transport->disconnect(disconnect::kNoMoreAuthMethodsAvailable, "pipelined authentication refused");
      result.error = sshError(SshErrorKind::pipelinedAuthRefused);
      co_return result;
    }
    if (attempt >= settings.maxAttempts) {
      co_await transport->disconnect(disconnect::kNoMoreAuthMethodsAvailable, "too many authentication failures");
      result.error = sshError(SshErrorKind::authFailed, "ssh: too many authentication attempts");
      co_return result;
    }

    Error err;
    const auto& accepted = settings.acceptedAlgorithms;
    if (early && settings.refusePipelined == PipelinedRefusal::failure) {
      err = co_await failure(transport);
    } else if (request->method != kMethodPublicKey || request->service != kServiceConnection) {
      err = co_await failure(transport);
    } else if (!accepted.empty() &&
               std::find(accepted.begin(), accepted.end(), request->algorithm) == accepted.end()) {
      err = co_await failure(transport);
    } else {
      auto key = PublicKey::parse(request->keyBlob);
      const bool authorized = key && settings.authorize && settings.authorize(request->user, *key);
      if (!authorized) {
        err = co_await failure(transport);
      } else if (!request->signedRequest) {
        err = co_await transport->writePacket(userauthPkOkMessage(request->algorithm, request->keyBlob));
      } else if (!signatureValid(*transport, *request, *key)) {
        err = co_await failure(transport);
      } else {
        result.error = co_await transport->writePacket(userauthSuccessMessage());
        result.user = request->user;
        result.key = std::move(*key);
        result.algorithm = request->algorithm;
        co_return result;
      }
    }
    if (err) {
      result.error = err;
      co_return result;
    }
  }
}

}  // namespace korvel::ssh
