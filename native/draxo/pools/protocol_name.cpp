/*
 * Turns the running carrier kind, plus an optional fallback reason, into the status text.
 */
#include "native/draxo/pools/protocol_name.h"

namespace korvel::core::pools {

std::string ProtocolName(CarrierKind kind, std::string_view draxo2Fallback) {
  switch (kind) {
    case CarrierKind::hybrid:
      return "DRAXO/1+2";
    case CarrierKind::draxo2:
      return "DRAXO/2";
    case CarrierKind::draxo1:
      break;
  }
  // Hybrid and draxo2 have returned by now, so a reason passed with them is ignored.
  if (!draxo2Fallback.empty()) return "DRAXO/1 (" + std::string(draxo2Fallback) + ")";
  return "DRAXO/1";
}

}  // namespace korvel::core::pools
