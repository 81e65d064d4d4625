#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo {

const runtime::Error& ErrProtocol() {
  static const runtime::Error error =
      runtime::Error::make(runtime::ErrorKind::other, "invalid DRAXO frame or state");
  return error;
}

runtime::Error protocolErrorWith(std::string detail) {
  return runtime::Error::wrapping(ErrProtocol(), ErrProtocol().message() + ": " + detail);
}

}  // namespace korvel::core::draxo
