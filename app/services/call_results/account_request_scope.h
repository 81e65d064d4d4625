#pragma once

// AccountRequestScope: the signed-in account as it was when a call started. A call keeps
// its scope and tests it after every wait; once the account, the session or the token's
// owner changed, the scope is never current again and the call's result is dropped.
//
//   AccountRequestScope scope = captureAccountRequestScope(api);
//   ... co_await something ...
//   if (!scope.isCurrent()) co_return DataOrFailure<Info>::expected("...", "account_superseded");
//
// The scope reads the live state through AccountSessionState at each test, so that state
// (the API client, process-wide) must outlive every scope captured from it.

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_session_state.h"

namespace korvel::app {

// A test of whether some work still belongs to the current account; empty means "no test".
using CurrencyTest = std::function<bool()>;

class AccountRequestScope {
 public:
  AccountRequestScope(const AccountSessionState& state, int expectedAccountRevision, std::string owner,
                      std::optional<std::string> token, int authenticationGeneration);

  int expectedAccountRevision() const { return _expectedAccountRevision; }
  // The access token's owner claim at capture; empty when signed out or without claim.
  const std::string& owner() const { return _owner; }
  const std::optional<std::string>& token() const { return _token; }
  int authenticationGeneration() const { return _authenticationGeneration; }
  // The live state the scope is tested against.
  const AccountSessionState& state() const { return *_state; }

  // Same revision and generation, a token held at capture and now, the same owner, and
  // (for a token without owner claim) the very same token. Survives a refresh of the
  // same owner's token; not a sign-out, another account or another session.
  bool isCurrent() const;
  // As isCurrent for a scope captured with a token; a scope captured while signed out
  // stays current exactly until somebody signs in.
  bool isCurrentNativeSession() const;
  // Throws AccountRequestSuperseded unless isCurrent.
  void requireCurrent() const;
  // isCurrent as a currency test (copies the scope).
  CurrencyTest currencyTest() const;

 private:
  bool sameRevisionAndGeneration() const;

  const AccountSessionState* _state;
  int _expectedAccountRevision;
  std::string _owner;
  std::optional<std::string> _token;
  int _authenticationGeneration;
};

// A new scope: the given revision or the current one, the owner of the current access
// token, that token and the current authentication generation.
AccountRequestScope captureAccountRequestScope(const AccountSessionState& state,
                                               std::optional<int> expectedAccountRevision = std::nullopt);

}  // namespace korvel::app
