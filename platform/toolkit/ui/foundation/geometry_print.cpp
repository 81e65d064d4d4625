// Readable forms of the geometry value types, for test failures and debug logs.
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/radius.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/size.h"

#include <ostream>

namespace korvel::toolkit::ui {

// Numbers follow the stream's own precision; at the default six digits 1234.5678 prints as
// 1234.57.
std::ostream& operator<<(std::ostream& out, const Offset& o) {
  return out << "Offset(" << o.dx << ", " << o.dy << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& s) {
  return out << "Size(" << s.width << ", " << s.height << ")";
}

// Prints edges, not width and height, so a rect whose right is less than its left shows as such.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "Rect.fromLTRB(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// The short form needs exactly equal radii: 8 and 8 print as circular, 8 and 4 as elliptical.
std::ostream& operator<<(std::ostream& out, const Radius& r) {
  if (r.x == r.y) return out << "Radius.circular(" << r.x << ")";
  return out << "Radius.elliptical(" << r.x << ", " << r.y << ")";
}

}  // namespace korvel::toolkit::ui
