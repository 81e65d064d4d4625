#pragma once

// confirmAgentProposal: the user confirms an action that the assistant proposed to the
// account (from a notice). A proposal is named by its token (32 to 64 characters once
// trimmed) or else by its id; the server's verdict comes back whatever the status.
//
//   AgentProposalConfirmation c = co_await confirmAgentProposal(7, std::nullopt);
//   show(c.title, c.message); if (c.redirectUrl) open(*c.redirectUrl);
//
// Never throws. Failure results carry the translated text of their key, `ok` false, no
// redirect and the title "KorvelVPN": "session_expired_sign_in_again" while signed out,
// "unexpected_error" when neither a usable token nor an id of at least 1 is given (nothing
// is sent), "business_error_network" for an answer that is no object or any error.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct AgentProposalConfirmation {
  std::string message;
  bool ok = false;
  std::optional<std::string> redirectUrl;
  std::string title;
};

inline constexpr std::size_t kProposalTokenMinChars = 32;
inline constexpr std::size_t kProposalTokenMaxChars = 64;

toolkit::async::Task<AgentProposalConfirmation> confirmAgentProposal(std::optional<std::int64_t> proposalId,
                                                                     std::optional<std::string> proposalToken);

}  // namespace korvel::app
