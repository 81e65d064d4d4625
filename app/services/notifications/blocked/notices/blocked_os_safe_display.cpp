/*
 * Lets a text through unchanged or not at all; nothing is escaped or shortened. The character set
 * is checked first, which keeps out line feeds and the braces of the body placeholders, and the
 * later checks narrow down what dots, colons and slashes may form.
 */
#include "app/services/notifications/blocked/notices/blocked_os_safe_display.h"

#include <algorithm>

#include "lib/text/ascii_class.h"

namespace korvel::app {

namespace {

constexpr std::size_t kMaxDisplayChars = 253;

bool isDisplayChar(char c) {
  return text::isAsciiAlphanumeric(c) || c == '.' || c == ':' || c == '_' || c == '/' || c == '-';
}

bool isAddressChar(char c) { return std::string_view("0123456789abcdefABCDEF.:").find(c) != std::string_view::npos; }

// An address and a prefix length: "203.0.113.0/24", "2001:db8::/32".
bool isAddressPrefix(std::string_view text) {
  const std::size_t slash = text.find('/');
  const std::string_view address = text.substr(0, slash);
  const std::string_view length = text.substr(slash + 1);
  return !address.empty() && std::all_of(address.begin(), address.end(), isAddressChar) && !length.empty() &&
         length.size() <= 3 && std::all_of(length.begin(), length.end(), text::isAsciiDigit);
}

}  // namespace

std::optional<std::string> blockedOsSafeDisplay(std::string_view text) {
  if (text.empty() || text.size() > kMaxDisplayChars) return std::nullopt;
  // Only ASCII passes this, so bytes and characters count alike.
  if (!std::all_of(text.begin(), text.end(), isDisplayChar)) return std::nullopt;
  if (text.find("://") != std::string_view::npos || text.find("..") != std::string_view::npos) return std::nullopt;
  if (text.front() == '/') return std::nullopt;
  if (text.find('/') != std::string_view::npos && !isAddressPrefix(text)) return std::nullopt;
  return std::string(text);
}

}  // namespace korvel::app
