/*
 * Maps each variant to a fixed text; the switch has no default, so compilers can warn about an
 * unhandled enumerator.
 */
#include "app/models/connect_label.h"

namespace korvel::app {

std::string_view connectLabelVariantName(ConnectLabelVariant variant) {
  switch (variant) {
    case ConnectLabelVariant::off: return "ConnectLabelVariant.off";
    case ConnectLabelVariant::a: return "ConnectLabelVariant.a";
    case ConnectLabelVariant::b: return "ConnectLabelVariant.b";
    case ConnectLabelVariant::c: return "ConnectLabelVariant.c";
  }
  // Reached only by a value outside the enumerators.
  return "ConnectLabelVariant.off";
}

}  // namespace korvel::app
