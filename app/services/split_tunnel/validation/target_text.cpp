#include "app/services/split_tunnel/validation/target_text.h"

#include <algorithm>

#include "lib/text/ascii_class.h"
#include "lib/text/number_text.h"

namespace korvel::app::target_text {

std::optional<std::int64_t> signedDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::optional<std::uint64_t> magnitude = text::wholeNumber(text);
  if (!magnitude) return std::nullopt;
  constexpr std::uint64_t kCap = 1u << 20;
  const auto bounded = static_cast<std::int64_t>(std::min(*magnitude, kCap));
  return negative ? -bounded : bounded;
}

bool isDomainLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || text::isAsciiDigit(c) || c == '-'; });
}

}  // namespace korvel::app::target_text
