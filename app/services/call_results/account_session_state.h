#pragma once

// AccountSessionState: what a currency test reads of the API client at the moment of the
// test — the account revision, the authentication generation, the access token and the
// owner claim of a token. The API client implements it; tests hand in a small fake.

#include <optional>
#include <string>

namespace korvel::app {

class AccountSessionState {
 public:
  virtual ~AccountSessionState() = default;

  virtual int accountRevision() const = 0;
  virtual int authenticationGeneration() const = 0;
  // The access token held now; nullopt (or empty) when signed out.
  virtual std::optional<std::string> accessToken() const = 0;
  // The owner claim of a token; empty for no token or a token without owner claim.
  virtual std::string accessTokenOwner(const std::optional<std::string>& token) const = 0;
};

}  // namespace korvel::app
