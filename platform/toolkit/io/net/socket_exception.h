#pragma once

// SocketException: a socket operation failed; carries the system's error code.

#include <string>
#include <system_error>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::toolkit::io::net {

class SocketException : public async::AppException {
 public:
  SocketException(const std::string& operation, std::error_code code)
      : AppException("SocketException", operation + ": " + code.message()), _code(code) {}
  explicit SocketException(const std::string& message) : AppException("SocketException", message) {}

  std::error_code code() const { return _code; }

 private:
  std::error_code _code;
};

}  // namespace korvel::toolkit::io::net
