#include "platform/toolkit/ui/painting/text/text_position.h"

#include <ostream>

namespace korvel::toolkit::ui {

std::ostream& operator<<(std::ostream& out, const TextPosition& position) {
  return out << "TextPosition(" << position.offset << ", "
             << (position.affinity == TextAffinity::upstream ? "upstream" : "downstream") << ")";
}

}  // namespace korvel::toolkit::ui
