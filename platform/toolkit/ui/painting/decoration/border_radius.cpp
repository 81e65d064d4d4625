#include "platform/toolkit/ui/painting/decoration/border_radius.h"

#include <ostream>

namespace korvel::toolkit::ui {

std::ostream& operator<<(std::ostream& out, const BorderRadius& r) {
  return out << "BorderRadius(" << r.topLeft << ", " << r.topRight << ", " << r.bottomLeft << ", " << r.bottomRight
             << ")";
}

}  // namespace korvel::toolkit::ui
