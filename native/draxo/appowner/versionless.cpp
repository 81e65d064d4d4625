#include "native/draxo/appowner/versionless.h"

#include <vector>

#include "lib/text/split.h"

namespace korvel::core::appowner {

namespace {

constexpr std::string_view kAppPrefix = "app-";

// Two to four dot-separated runs of ASCII digits.
bool isVersionNumber(std::string_view text) {
  int numbers = 0;
  for (const auto piece : text::split(text, '.')) {
    if (piece.empty()) return false;
    for (char c : piece) {
      if (c < '0' || c > '9') return false;
    }
    ++numbers;
  }
  return numbers >= 2 && numbers <= 4;
}

}  // namespace

std::string Versionless(std::string_view path) {
  auto elements = text::split(path, '\\');
  std::vector<std::string> out;
  out.reserve(elements.size());
  bool replaced = false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto element = elements[i];
    const bool app = element.substr(0, kAppPrefix.size()) == kAppPrefix;
    if (i + 1 < elements.size() && isVersionNumber(app ? element.substr(kAppPrefix.size()) : element)) {
      out.emplace_back(app ? "app-*" : "*");
      replaced = true;
    } else {
      out.emplace_back(element);
    }
  }
  if (!replaced) return std::string(path);
  std::string joined;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) joined += '\\';
    joined += out[i];
  }
  return joined;
}

}  // namespace korvel::core::appowner
