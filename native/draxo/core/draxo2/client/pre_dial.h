#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"

#include <memory>
#include <string>

namespace korvel::core::draxo2 {

// The outcome of one carrier dial: the carrier as a byte stream (empty on failure), the
// name the dial gave it (the address family, "v4" or "v6", when the family dialer made
// it) and the error (none on success). A stream handed out belongs to the receiver.
struct preDial {
  std::shared_ptr<runtime::Conn> rwc;
  std::string name;
  runtime::Error err;
};

}  // namespace korvel::core::draxo2
