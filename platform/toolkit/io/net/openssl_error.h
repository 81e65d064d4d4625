#pragma once

// The reason OpenSSL gives for the last failure of this thread, for the TLS streams' own
// failure texts. Reading it clears the thread's error queue.
//
//   throw SocketException("TLS set-up failed: " + lastOpenSslError("out of memory"));

#include <string>

namespace korvel::toolkit::io::net {

// The text of the oldest queued error, or `fallback` when the queue is empty.
std::string lastOpenSslError(const char* fallback);

}  // namespace korvel::toolkit::io::net
