#include "lib/netstack/tcp/tcp_errors.h"

namespace korvel::netstack::tcp {

using runtime::Error;
using runtime::ErrorKind;

const Error& refusedError() {
  static const Error e = Error::make(ErrorKind::refused, "connection refused");
  return e;
}

const Error& resetError() {
  static const Error e = Error::make(ErrorKind::reset, "connection reset by peer");
  return e;
}

const Error& timedOutError() {
  static const Error e = Error::make(ErrorKind::ioTimeout, "connection timed out");
  return e;
}

const Error& stackStoppedError() {
  static const Error e = Error::make(ErrorKind::closed, "network stack stopped");
  return e;
}

}  // namespace korvel::netstack::tcp
