#pragma once

// The error beneath a transport failure: its cause, the OS error number when the socket
// layer gave one (ECONNREFUSED, ECONNRESET...), the transport's own code and its text.

#include <string>

#include "platform/toolkit/http/failure_kind.h"

namespace korvel::toolkit::http {

struct TransportError {
  FailureCause cause = FailureCause::none;
  int osError = 0;        // errno of the failing socket call, 0 when unknown
  int transportCode = 0;  // the transport's own code (libcurl's CURLcode), 0 when none
  std::string message;    // readable, e.g. "Failed to connect to 127.0.0.1 port 9: Connection refused"

  bool present() const { return cause != FailureCause::none || transportCode != 0 || osError != 0; }
};

}  // namespace korvel::toolkit::http
