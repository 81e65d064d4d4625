#pragma once

#include <string>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// A preferences file whose text is not a set of preferences: invalid UTF-8, invalid JSON
// or an empty file. Its type name is what the recovery notes carry.
class PrefsFormatException : public toolkit::async::AppException {
 public:
  explicit PrefsFormatException(std::string message)
      : AppException("PrefsFormatException", std::move(message)) {}

 protected:
  PrefsFormatException(std::string typeName, std::string message)
      : AppException(std::move(typeName), std::move(message)) {}
};

// Valid JSON that is not an object ("[]", "3").
class PrefsNotObjectException : public PrefsFormatException {
 public:
  PrefsNotObjectException() : PrefsFormatException("PrefsNotObjectException", "not a JSON object") {}
};

}  // namespace korvel::app
