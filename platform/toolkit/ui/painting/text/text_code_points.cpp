#include "platform/toolkit/ui/painting/text/text_code_points.h"

#include "lib/text/utf8.h"

namespace korvel::toolkit::ui {

std::vector<std::string> splitCodePoints(std::string_view utf8) {
  std::vector<std::string> pieces;
  text::forEachCodePoint(utf8, [&pieces](char32_t code) { pieces.push_back(text::utf8FromCodePoint(code)); });
  return pieces;
}

}  // namespace korvel::toolkit::ui
