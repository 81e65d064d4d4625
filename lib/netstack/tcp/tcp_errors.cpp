#include "lib/netstack/tcp/tcp_errors.h"

namespace korvel::netstack::tcp {

using runtime::Error;
using runtime::ErrorKind;

// Each value is made on first use and never destroyed: a stack's strand may still be ending
// connections with them on a runtime thread that outlives static destruction (a loaded
// library's runtime serving until the process ends, a stack stopped just before exit).

const Error& refusedError() {
  static const Error* const e = new Error(Error::make(ErrorKind::refused, "connection refused"));
  return *e;
}

const Error& resetError() {
  static const Error* const e = new Error(Error::make(ErrorKind::reset, "connection reset by peer"));
  return *e;
}

const Error& timedOutError() {
  static const Error* const e = new Error(Error::make(ErrorKind::ioTimeout, "connection timed out"));
  return *e;
}

const Error& stackStoppedError() {
  static const Error* const e = new Error(Error::make(ErrorKind::closed, "network stack stopped"));
  return *e;
}

}  // namespace korvel::netstack::tcp
