#include "app/features/nopay/models/json/nopay_text.h"

#include <chrono>

#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

std::string nopayTimeString(time::WallTime t) {
  // Whole milliseconds, so the toolkit's form carries exactly three fraction digits.
  return time::formatIso8601(time::WallTime(std::chrono::floor<std::chrono::milliseconds>(t)));
}

std::string nopayClipBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  return std::string(text::utf8PrefixWithin(text, maxBytes));
}

}  // namespace korvel::app
