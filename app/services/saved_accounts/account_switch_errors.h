#pragma once

// The failures of an account switch: the tunnel could not be stopped first, or the account
// to switch to has no usable saved tokens.

#include <string>
#include <utility>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// The tunnel did not stop before a switch: "timeout", "not_stopped", a channel error's code
// or the type name of another error. Its text form is "AccountSwitchVpnStopException(<reason>)".
class AccountSwitchVpnStopException : public toolkit::async::AppException {
 public:
  explicit AccountSwitchVpnStopException(std::string reason)
      : AppException("AccountSwitchVpnStopException", "AccountSwitchVpnStopException(" + reason + ")"),
        _reason(std::move(reason)) {}

  const std::string& reason() const { return _reason; }

 private:
  std::string _reason;
};

// A saved account without a usable access token: the user signs in again.
class SavedAccountFormatException : public toolkit::async::AppException {
 public:
  static constexpr const char* kSignInAgain = "Sign in again";
  SavedAccountFormatException() : AppException("FormatException", kSignInAgain) {}
};

}  // namespace korvel::app
