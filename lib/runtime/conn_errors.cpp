#include "lib/runtime/conn_errors.h"

#include <string>

namespace korvel::runtime {

const Error& closedError() {
  static const Error error = Error::make(ErrorKind::closed);
  return error;
}

const Error& closedPipeError() {
  static const Error error = Error::make(ErrorKind::closed, "io: read/write on closed pipe");
  return error;
}

const Error& endOfStreamError() {
  static const Error error = Error::make(ErrorKind::endOfStream);
  return error;
}

const Error& deadlineError() {
  static const Error error = Error::make(ErrorKind::ioTimeout);
  return error;
}

Error socketError(std::error_code code, std::string_view operation) {
  return Error::fromOs(code).wrap(operation);
}

Error systemCallError(int errnoValue, std::string_view operation) {
  return socketError(std::error_code(errnoValue, std::system_category()), operation);
}

}  // namespace korvel::runtime
