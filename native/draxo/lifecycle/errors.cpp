#include "native/draxo/lifecycle/errors.h"

namespace korvel::core::lifecycle {

using runtime::Error;
using runtime::ErrorKind;

const Error& ErrOwnedStartID() {
  static const Error err = Error::make(ErrorKind::invalidArgument, "draxo: original operation id required");
  return err;
}

const Error& ErrBusy() {
  static const Error err = Error::make(ErrorKind::other, "draxo: already running or stopping");
  return err;
}

const Error& ErrOwnedStartUnknown() {
  static const Error err = Error::make(ErrorKind::other, "draxo: unknown original operation");
  return err;
}

const Error& ErrOwnedStartCanceled() {
  static const Error err = Error::make(ErrorKind::cancelled, "draxo: original owned operation canceled");
  return err;
}

const Error& ErrCanceled() {
  static const Error err = Error::make(ErrorKind::cancelled);
  return err;
}

bool isCancellation(const Error& err) { return runtime::is(err, ErrorKind::cancelled); }

}  // namespace korvel::core::lifecycle
