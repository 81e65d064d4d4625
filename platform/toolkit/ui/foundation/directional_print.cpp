// Readable forms of insets and alignments, for test failures and debug logs.
#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"

#include <ostream>

namespace korvel::toolkit::ui {

// The sides print in constructor order, so the text can be read back as arguments.
std::ostream& operator<<(std::ostream& out, const EdgeInsets& e) {
  return out << "EdgeInsets(" << e.left << ", " << e.top << ", " << e.right << ", " << e.bottom << ")";
}

// Prints start and end unresolved, so the text is the same for either reading direction.
std::ostream& operator<<(std::ostream& out, const EdgeInsetsDirectional& e) {
  return out << "EdgeInsetsDirectional(" << e.start << ", " << e.top << ", " << e.end << ", " << e.bottom << ")";
}

// Each side is labelled because absolute and directional parts can both be set: EdgeInsets::all(8)
// prints l 8, r 8, s 0, e 0, t 8, b 8.
std::ostream& operator<<(std::ostream& out, const EdgeInsetsGeometry& e) {
  return out << "EdgeInsetsGeometry(l " << e.left << ", r " << e.right << ", s " << e.start << ", e " << e.end
             << ", t " << e.top << ", b " << e.bottom << ")";
}

std::ostream& operator<<(std::ostream& out, const Alignment& a) {
  return out << "Alignment(" << a.x << ", " << a.y << ")";
}

std::ostream& operator<<(std::ostream& out, const AlignmentDirectional& a) {
  return out << "AlignmentDirectional(" << a.start << ", " << a.y << ")";
}

// x and start stay separate, since they can be added only once a direction is known.
std::ostream& operator<<(std::ostream& out, const AlignmentGeometry& a) {
  return out << "AlignmentGeometry(x " << a.x << ", start " << a.start << ", y " << a.y << ")";
}

}  // namespace korvel::toolkit::ui
