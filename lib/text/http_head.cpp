#include "lib/text/http_head.h"

namespace korvel::text {

std::optional<std::size_t> httpHeadEnd(std::string_view buffer) {
  constexpr std::string_view kEmptyLine = "\r\n\r\n";
  const std::size_t at = buffer.find(kEmptyLine);
  if (at == std::string_view::npos) return std::nullopt;
  return at + kEmptyLine.size();
}

}  // namespace korvel::text
