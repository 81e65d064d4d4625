#include "lib/text/code_point_class.h"

#include <unicode/uchar.h>

namespace korvel::text {

bool isControlOrFormat(char32_t codePoint) {
  const auto category = u_charType(static_cast<UChar32>(codePoint));
  return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

}  // namespace korvel::text
