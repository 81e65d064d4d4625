/*
 * Holds each refusal as one error object built on first use, and maps the command's exit statuses
 * to them.
 */
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"

namespace korvel::core::draxo2 {

const runtime::Error& ErrUnsupported() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "draxo2: node does not offer DRAXO/2");
  return err;
}

const runtime::Error& errNoSlot() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "draxo2: node has no free session slot");
  return err;
}

runtime::Error exitStatusError(std::int64_t code) {
  if (code == kExitNoSlot) return errNoSlot();
  if (code == kExitUnsupported) return ErrUnsupported();
  // Status 0, status 3 and the -1 that statusChannel stores for a missing status all end here.
  return {};
}

}  // namespace korvel::core::draxo2
