#pragma once

#include "lib/runtime/error.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/transport.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

// How a server treats a pipelined request (a signed public-key request that comes first,
// before any "none"): taken like any other, answered with FAILURE, or answered with
// DISCONNECT. The refusals are faults for tests; a real server takes it.
enum class PipelinedRefusal { none, failure, disconnect };

struct ServerAuthSettings {
  // Whether this user may log in with this key; none refuses every key.
  std::function<bool(std::string_view user, const PublicKey& key)> authorize;
  // Sent as USERAUTH_BANNER before the first answer, when not empty.
  std::string banner;
  PipelinedRefusal refusePipelined = PipelinedRefusal::none;
  // Fault: send the banner (or an empty one), then never answer again.
  bool silentAfterBanner = false;
  // Requests taken before the server gives up with DISCONNECT.
  std::size_t maxAttempts = 20;
  // The signature algorithms taken (what the transport announced as server-sig-algs);
  // empty: every one this layer verifies. A request with another is answered with
  // FAILURE.
  std::vector<std::string> acceptedAlgorithms;
};

struct ServerAuthResult {
  runtime::Error error;
  std::string user;
  PublicKey key;
  // The signature algorithm of the request that got in.
  std::string algorithm;
  // The first request was a signed public-key request (the client pipelined).
  bool pipelined = false;
};

// Server user authentication (RFC 4252) on a started transport: takes the
// "ssh-userauth" service request, answers "none" with the list ["publickey"], answers
// key queries with PK_OK for an authorized key, and lets in the first correctly signed
// request of an authorized key with an accepted algorithm. Errors: SSH serviceRefused, authFailed (too many
// attempts), pipelinedAuthRefused (the disconnect fault), unexpectedMessage, and the
// transport's errors unchanged.
asio::awaitable<ServerAuthResult> authenticateServer(std::shared_ptr<Transport> transport, ServerAuthSettings settings);

}  // namespace korvel::ssh
