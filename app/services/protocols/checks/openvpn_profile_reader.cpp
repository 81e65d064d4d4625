#include "app/services/protocols/checks/openvpn_profile_reader.h"

#include "lib/text/trim.h"

namespace korvel::app::openvpn_profile {
namespace {

// openvpn's blanks within a line: the C locale's white space ("\n" never stands in a line).
bool isBlank(char c) { return text::isAsciiSpace(c); }

bool isAllowedOutsideBlocks(char c) { return (c >= 0x20 && c <= 0x7E) || isBlank(c); }

// The character a backslash may escape outside single quotes.
bool isEscapable(char c) { return c == '\\' || c == '"' || isBlank(c); }

}  // namespace

std::optional<std::vector<std::string_view>> lines(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (line.size() > kLongestLine) return std::nullopt;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\0') return std::nullopt;
      if (line[i] == '\r' && i + 1 != line.size()) return std::nullopt;
    }
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

std::optional<std::vector<std::string>> words(std::string_view line) {
  for (const char c : line) {
    if (!isAllowedOutsideBlocks(c)) return std::nullopt;
  }
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && isBlank(line[i])) ++i;
    if (i == n) return out;
    if (line[i] == '#' || line[i] == ';') {
      if (!out.empty()) return std::nullopt;
      return out;
    }
    std::string word;
    if (line[i] == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
      if (i < n && !isBlank(line[i])) return std::nullopt;
    } else if (line[i] == '"') {
      for (++i;; ++i) {
        if (i == n) return std::nullopt;
        if (line[i] == '"') break;
        if (line[i] == '\\') {
          if (i + 1 == n || !isEscapable(line[i + 1])) return std::nullopt;
          ++i;
        }
        word.push_back(line[i]);
      }
      ++i;
      if (i < n && !isBlank(line[i])) return std::nullopt;
    } else {
      for (; i < n && !isBlank(line[i]); ++i) {
        if (line[i] == '\\') {
          if (i + 1 == n || !isEscapable(line[i + 1])) return std::nullopt;
          ++i;
        }
        word.push_back(line[i]);
      }
    }
    if (word.empty()) return std::nullopt;
    out.push_back(std::move(word));
  }
}

BlockLine blockLine(std::string_view line, std::string_view name) {
  std::size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  const std::string_view rest = line.substr(start);
  if (!rest.starts_with("</")) return BlockLine::content;
  const std::string tag = "</" + std::string(name) + ">";
  return text::trimEnd(rest) == tag ? BlockLine::end : BlockLine::refused;
}

}  // namespace korvel::app::openvpn_profile
