/*
 * Gives each failure kind the fixed word that UpdateFailureError puts into its message.
 */
#include "app/services/update/failure/update_failure.h"

namespace korvel::app {

std::string_view updateFailureKindName(UpdateFailureKind kind) {
  switch (kind) {
    case UpdateFailureKind::network: return "network";
    case UpdateFailureKind::integrity: return "integrity";
    case UpdateFailureKind::disk: return "disk";
    case UpdateFailureKind::install: return "install";
  }
  // Reached only by a value outside the enumerators listed above.
  return "network";
}

}  // namespace korvel::app
