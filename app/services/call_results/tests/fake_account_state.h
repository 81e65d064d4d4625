#pragma once

// A signed-in state that tests change by hand: tokens are "owner:serial" (owner claim before
// the colon; a token without colon has no owner claim).

#include <optional>
#include <string>

#include "app/services/call_results/account_revision.h"
#include "app/services/call_results/account_session_state.h"

namespace korvel::app::testing {

class FakeAccountState : public AccountSessionState {
 public:
  int accountRevision() const override { return revision.value(); }
  int authenticationGeneration() const override { return generation.value(); }
  std::optional<std::string> accessToken() const override { return token; }
  std::string accessTokenOwner(const std::optional<std::string>& t) const override {
    if (!t) return {};
    const auto colon = t->find(':');
    return colon == std::string::npos ? std::string() : t->substr(0, colon);
  }

  // The account flows: a new account or session raises the revision.
  void signIn(std::string newToken) {
    generation.raise();
    token = std::move(newToken);
    revision.raise();
  }
  void signOut() {
    generation.raise();
    token.reset();
    revision.raise();
  }
  // A refresh of the same session: no revision change.
  void rotate(std::string newToken) { token = std::move(newToken); }

  AccountRevision revision;
  AuthenticationGeneration generation;
  std::optional<std::string> token;
};

}  // namespace korvel::app::testing
