#include "platform/toolkit/ui/rendering/parent_data.h"

#include <sstream>

namespace korvel::toolkit::ui {

std::string BoxParentData::describe() const {
  std::ostringstream out;
  out << "offset=" << offset;
  return out.str();
}

}  // namespace korvel::toolkit::ui
