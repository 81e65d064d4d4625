#pragma once

// CliError: a refusal or failure of a control command, with the wire code the client sees
// ("bad_request", "not_signed_in", ...) and a fixed message. The router and the command
// backend throw it; the router turns it into the failure reply of the request.

#include <string>
#include <utility>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class CliError : public toolkit::async::AppException {
 public:
  CliError(std::string code, std::string message)
      : AppException("CliError", message), _code(std::move(code)), _text(std::move(message)) {}

  const std::string& code() const { return _code; }
  const std::string& text() const { return _text; }

  // "CliError(code: message)".
  std::string toString() const { return "CliError(" + _code + ": " + _text + ")"; }

 private:
  std::string _code;
  std::string _text;
};

}  // namespace korvel::app
