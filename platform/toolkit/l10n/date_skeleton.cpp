#include "platform/toolkit/l10n/date_skeleton.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <chrono>
#include <memory>

#include "lib/text/utf16.h"

namespace korvel::toolkit::l10n {

namespace {

struct GeneratorClose {
  void operator()(UDateTimePatternGenerator* g) const { udatpg_close(g); }
};
struct FormatClose {
  void operator()(UDateFormat* f) const { udat_close(f); }
};

}  // namespace

std::string formatDateSkeleton(time::MicroTime at, std::string_view locale, std::string_view skeleton,
                               std::optional<std::chrono::minutes> utcOffset) {
  std::u16string wanted;
  for (char c : skeleton) {
    if (static_cast<unsigned char>(c) >= 0x80) return {};
    wanted.push_back(static_cast<char16_t>(c));
  }
  const std::string localeName(locale);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UDateTimePatternGenerator, GeneratorClose> generator(udatpg_open(localeName.c_str(), &status));
  if (U_FAILURE(status) || !generator) return {};
  UChar pattern[64];
  const int32_t patternLength = udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar*>(wanted.data()),
                                                      static_cast<int32_t>(wanted.size()), pattern, 64, &status);
  if (U_FAILURE(status)) return {};
  // A fixed offset is applied to the moment, which is then written in UTC.
  static const UChar kUtc[] = {'U', 'T', 'C', 0};
  std::unique_ptr<UDateFormat, FormatClose> format(udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.c_str(),
                                                             utcOffset ? kUtc : nullptr, utcOffset ? 3 : 0, pattern,
                                                             patternLength, &status));
  if (U_FAILURE(status) || !format) return {};
  const time::MicroTime shown = utcOffset ? at + *utcOffset : at;
  const UDate millis =
      static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(shown.time_since_epoch()).count());
  UChar buffer[128];
  const int32_t length = udat_format(format.get(), millis, buffer, 128, nullptr, &status);
  if (U_FAILURE(status) || length < 0) return {};
  return text::utf8FromUtf16(
             std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length)))
      .value_or("");
}

}  // namespace korvel::toolkit::l10n
