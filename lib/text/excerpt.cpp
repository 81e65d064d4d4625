#include "lib/text/excerpt.h"

#include "lib/text/utf8.h"

namespace korvel::text {

std::string excerpt(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::string out(utf8PrefixWithin(text, maxBytes));
  out += "\u2026 (";
  out += std::to_string(text.size());
  out += " bytes)";
  return out;
}

}  // namespace korvel::text
