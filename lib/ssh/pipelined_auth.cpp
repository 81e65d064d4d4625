#include "lib/ssh/pipelined_auth.h"

#include "lib/ssh/algorithms.h"

namespace korvel::ssh {

std::string_view pipelinedAuthOutcomeName(PipelinedAuthOutcome outcome) {
  switch (outcome) {
    case PipelinedAuthOutcome::notAttempted: return "not_attempted";
    case PipelinedAuthOutcome::accepted: return "accepted";
    case PipelinedAuthOutcome::refusedWithFailure: return "refused_with_failure";
    case PipelinedAuthOutcome::refusedWithDisconnect: return "refused_with_disconnect";
    case PipelinedAuthOutcome::unanswered: return "unanswered";
  }
  return "unknown";
}

bool canPipeline(const Signer& signer) {
  return signer.publicKey().type() == alg::kSshEd25519 && signer.algorithm() == alg::kSshEd25519;
}

}  // namespace korvel::ssh
