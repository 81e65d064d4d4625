/*
 * Builds the shared protocol violation error once and wraps it to add detail, so one runtime::is
 * test matches both forms.
 */
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {

const runtime::Error& ErrProtocol() {
  static const runtime::Error error = runtime::Error::make(runtime::ErrorKind::other, "draxo2: protocol violation");
  return error;
}

runtime::Error protocolErrorWith(std::string detail) {
  return runtime::Error::wrapping(ErrProtocol(), ErrProtocol().message() + ": " + detail);
}

}  // namespace korvel::core::draxo2
