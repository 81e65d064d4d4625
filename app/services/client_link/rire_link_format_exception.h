#pragma once

// RireLinkFormatException: a link answer whose route summary lists its entry cities or exit
// countries as something other than a list (or null). The link calls turn it into a failure.

#include <string>
#include <utility>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class RireLinkFormatException : public toolkit::async::AppException {
 public:
  explicit RireLinkFormatException(std::string message)
      : AppException("RireLinkFormatException", std::move(message)) {}
};

}  // namespace korvel::app
