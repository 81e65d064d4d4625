#pragma once

// The state errors that end superseded work: an account request whose account changed
// while it waited, and a Draxo authorization whose account scope is gone or whose access
// token rotated. Callers catch them and drop the result (or report "account_superseded").

#include <exception>
#include <string>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

inline constexpr const char* kAccountRequestSupersededMessage = "Account request superseded";
inline constexpr const char* kDraxoAuthorizationSupersededMessage = "DRAXO authorization superseded";

// A StateError with the text "Account request superseded", so that callers catching the
// toolkit's StateError see it too.
class AccountRequestSuperseded : public toolkit::async::StateError {
 public:
  AccountRequestSuperseded() : StateError(kAccountRequestSupersededMessage) {}
};

// The Draxo authorization's account scope is no longer current.
class DraxoAuthorizationSuperseded : public toolkit::async::StateError {
 public:
  DraxoAuthorizationSuperseded() : StateError(kDraxoAuthorizationSupersededMessage) {}
};

// Same account, but the access token rotated since the authorization was issued: the
// caller may obtain a new authorization for the same account.
class DraxoOwnedAuthorizationChanged : public toolkit::async::AppException {
 public:
  DraxoOwnedAuthorizationChanged()
      : AppException("DraxoOwnedAuthorizationChanged", "DRAXO authorization changed") {}
};

// True for the errors above that mean "the account moved on": callers drop the result.
inline bool isSupersededError(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const AccountRequestSuperseded&) {
    return true;
  } catch (const DraxoAuthorizationSuperseded&) {
    return true;
  } catch (const toolkit::async::StateError& e) {
    return e.message() == kAccountRequestSupersededMessage || e.message() == kDraxoAuthorizationSupersededMessage;
  } catch (...) {
    return false;
  }
}

}  // namespace korvel::app
