#pragma once

#include "lib/ssh/signer.h"

#include <string_view>

namespace korvel::ssh {

// Pipelined public-key authentication: the client sends its signed public-key request
// right behind the "ssh-userauth" service request, without waiting for the service
// accept, saving a round trip or two. A server that takes it answers SUCCESS; one that
// does not may answer FAILURE (the client then goes through the ordinary sequence,
// "none" first) or DISCONNECT (the handshake fails). What happened is reported, so that a
// caller can remember a refusal and stop asking for it.
enum class PipelinedAuthOutcome {
  notAttempted,          // not asked for, or the key is not an Ed25519 key
  accepted,              // the early request succeeded
  refusedWithFailure,    // FAILURE (or another answer): the ordinary sequence followed
  refusedWithDisconnect, // the server disconnected: the handshake failed
  unanswered,            // the connection failed before any answer came
};

std::string_view pipelinedAuthOutcomeName(PipelinedAuthOutcome outcome);

// True when the outcome means the server would not take a pipelined request.
constexpr bool pipelinedAuthRefused(PipelinedAuthOutcome outcome) {
  return outcome == PipelinedAuthOutcome::refusedWithFailure || outcome == PipelinedAuthOutcome::refusedWithDisconnect;
}

// Only "ssh-ed25519" keys pipeline: their signature is deterministic and the server-side
// algorithm choice (RSA's server-sig-algs) is not needed before the service accept.
bool canPipeline(const Signer& signer);

}  // namespace korvel::ssh
