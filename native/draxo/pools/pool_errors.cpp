#include "native/draxo/pools/pool_errors.h"

#include "native/draxo/ports/carrier_errors.h"

namespace korvel::core::pools {

bool isTerminal(const runtime::Error& err) { return ports::isTerminalCarrierError(err); }

const runtime::Error& ErrNoCarrier() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::unreachable, "DRAXO no carrier available");
  return err;
}

const runtime::Error& ErrUnsupported() { return ports::ErrDraxo2Unsupported(); }

}  // namespace korvel::core::pools
