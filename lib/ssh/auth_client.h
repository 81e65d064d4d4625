#pragma once

#include "lib/runtime/error.h"
#include "lib/ssh/pipelined_auth.h"
#include "lib/ssh/signer.h"
#include "lib/ssh/transport.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace korvel::ssh {

struct ClientAuthSettings {
  std::string user;
  std::shared_ptr<Signer> signer;
  // Ask for pipelined public-key authentication (taken only with an Ed25519 signer).
  bool pipelined = false;
};

struct ClientAuthResult {
  runtime::Error error;
  PipelinedAuthOutcome pipelined = PipelinedAuthOutcome::notAttempted;
  // USERAUTH_BANNER messages seen (and skipped).
  std::size_t banners = 0;
};

// Client user authentication (RFC 4252) on a started transport: the "ssh-userauth"
// service request, then "none" and, when the server lists it, "publickey" signed by the
// signer (the signature sent at once, without asking whether the key would do). With
// `pipelined` the signed request goes first, behind the service request. Banners are
// skipped wherever they come.
//
// Errors: SSH authRefused (the server offers no method we have), authFailed (the key was
// refused), partialSuccess (the key was accepted but more is wanted), the signer's error,
// SSH pipelinedAuthRefused joined with the peer's disconnectReceived when the server
// disconnected on a pipelined request, SSH unexpectedMessage / serviceRefused for a
// server that breaks the sequence, and the transport's errors unchanged. After an error
// the transport is done with (it may already be closed).
asio::awaitable<ClientAuthResult> authenticateClient(std::shared_ptr<Transport> transport, ClientAuthSettings settings);

}  // namespace korvel::ssh
