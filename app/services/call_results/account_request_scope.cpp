#include "app/services/call_results/account_request_scope.h"

#include "app/services/call_results/account_request_superseded.h"

namespace korvel::app {

namespace {

// An empty token is no token: a cleared slot must never match another cleared slot.
bool present(const std::optional<std::string>& token) { return token.has_value() && !token->empty(); }

}  // namespace

AccountRequestScope::AccountRequestScope(const AccountSessionState& state, int expectedAccountRevision,
                                         std::string owner, std::optional<std::string> token,
                                         int authenticationGeneration)
    : _state(&state),
      _expectedAccountRevision(expectedAccountRevision),
      _owner(std::move(owner)),
      _token(std::move(token)),
      _authenticationGeneration(authenticationGeneration) {}

bool AccountRequestScope::sameRevisionAndGeneration() const {
  return _expectedAccountRevision == _state->accountRevision() &&
         _authenticationGeneration == _state->authenticationGeneration();
}

bool AccountRequestScope::isCurrent() const {
  if (!sameRevisionAndGeneration() || !present(_token)) return false;
  const std::optional<std::string> current = _state->accessToken();
  if (!present(current)) return false;
  if (_owner != _state->accessTokenOwner(current)) return false;
  return !_owner.empty() || *_token == *current;
}

bool AccountRequestScope::isCurrentNativeSession() const {
  if (!sameRevisionAndGeneration()) return false;
  const std::optional<std::string> current = _state->accessToken();
  const std::string currentOwner = present(current) ? _state->accessTokenOwner(current) : std::string();
  if (_owner != currentOwner) return false;
  if (!present(_token)) return !present(current);
  if (!present(current)) return false;
  return !_owner.empty() || *_token == *current;
}

void AccountRequestScope::requireCurrent() const {
  if (!isCurrent()) throw AccountRequestSuperseded();
}

CurrencyTest AccountRequestScope::currencyTest() const {
  return [scope = *this] { return scope.isCurrent(); };
}

AccountRequestScope captureAccountRequestScope(const AccountSessionState& state,
                                               std::optional<int> expectedAccountRevision) {
  std::optional<std::string> token = state.accessToken();
  if (token && token->empty()) token.reset();
  std::string owner = token ? state.accessTokenOwner(token) : std::string();
  return AccountRequestScope(state, expectedAccountRevision.value_or(state.accountRevision()), std::move(owner),
                             std::move(token), state.authenticationGeneration());
}

}  // namespace korvel::app
