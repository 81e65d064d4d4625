// The date text of the devices page.

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <chrono>
#include <string>
#include <string_view>

#include "app/pages/settings/devices/devices_page.h"
#include "lib/text/utf16.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// The locale's pattern for a skeleton ("yMMMd", "Hm") formatting the moment; empty when ICU
// cannot make one.
std::string formatSkeleton(time::MicroTime at, const std::string& locale, const char* skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  UDateTimePatternGenerator* generator = udatpg_open(locale.c_str(), &status);
  if (U_FAILURE(status) || !generator) return {};
  std::u16string wanted;
  for (const char* c = skeleton; *c; ++c) wanted.push_back(static_cast<char16_t>(*c));
  UChar pattern[64];
  const int32_t patternLength = udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(wanted.data()),
                                                      static_cast<int32_t>(wanted.size()), pattern, 64, &status);
  udatpg_close(generator);
  if (U_FAILURE(status)) return {};
  UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), nullptr, 0, pattern, patternLength, &status);
  if (U_FAILURE(status) || !format) return {};
  const UDate millis =
      static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
  UChar buffer[128];
  const int32_t length = udat_format(format, millis, buffer, 128, nullptr, &status);
  udat_close(format);
  if (U_FAILURE(status)) return {};
  return text::utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length)))
      .value_or("");
}

}  // namespace

std::string devicesDateTimeText(time::MicroTime at, std::string_view language) {
  const std::string locale(language.empty() ? "en" : language);
  std::string date = formatSkeleton(at, locale, "yMMMd");
  std::string clock = formatSkeleton(at, locale, "Hm");
  if (date.empty() || clock.empty()) {
    const auto wall = time::WallTime(std::chrono::duration_cast<time::WallTime::duration>(at.time_since_epoch()));
    const auto offset = std::chrono::duration_cast<std::chrono::minutes>(time::processUtcOffset(wall));
    const std::string local = time::formatIso8601Local(at, offset);
    return local.substr(0, 10) + ", " + local.substr(11, 5);
  }
  return date + ", " + clock;
}

}  // namespace korvel::app
