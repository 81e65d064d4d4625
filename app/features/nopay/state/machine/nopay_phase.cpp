/*
 * Maps phases and busy values to fixed words; the returned views point at string literals, so they
 * stay valid for the whole run.
 */
#include "app/features/nopay/state/machine/nopay_phase.h"

#include "app/features/nopay/state/machine/nopay_busy.h"

namespace korvel::app {

std::string_view nameOf(NopayPhase phase) {
  switch (phase) {
    case NopayPhase::none:
      return "none";
    case NopayPhase::started:
      return "started";
    case NopayPhase::connecting:
      return "connecting";
    case NopayPhase::active:
      return "active";
    case NopayPhase::paused:
      return "paused";
    case NopayPhase::ended:
      return "ended";
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return "none";
}

std::string_view nameOf(NopayBusy busy) {
  switch (busy) {
    case NopayBusy::none:
      return "none";
    case NopayBusy::picking:
      return "picking";
    case NopayBusy::starting:
      return "starting";
    case NopayBusy::stopping:
      return "stopping";
  }
  return "none";
}

}  // namespace korvel::app
