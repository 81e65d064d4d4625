#include "native/draxo/core/draxo2/handshake/session_error.h"

#include "lib/runtime/error.h"

namespace korvel::core::draxo2 {

std::string SessionError::Error() const { return "draxo2 session error " + std::to_string(Code.value()); }

runtime::Error SessionError::err() const {
  return runtime::Error::withDetail(runtime::ErrorKind::other, Error(), *this);
}

std::optional<SessionError> sessionErrorOf(const runtime::Error& err) {
  if (const auto* found = runtime::as<SessionError>(err)) return *found;
  return std::nullopt;
}

}  // namespace korvel::core::draxo2
