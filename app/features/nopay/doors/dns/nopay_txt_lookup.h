#pragma once

// NopayTxtLookup: what the door list's DNS refresh asks: the door TXT record's joined
// text, or none when no resolver gave one. Never fails.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayTxtLookup {
 public:
  virtual ~NopayTxtLookup() = default;
  virtual toolkit::async::Future<std::optional<std::string>> lookup() = 0;
};

}  // namespace korvel::app
