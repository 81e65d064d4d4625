#include "lib/text/split.h"

#include <algorithm>

#include "lib/text/trim.h"

namespace korvel::text {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string_view firstWord(std::string_view text) {
  const std::string_view rest = trimStart(text);
  return rest.substr(0, static_cast<std::size_t>(std::find_if(rest.begin(), rest.end(), isAsciiSpace) - rest.begin()));
}

}  // namespace korvel::text
