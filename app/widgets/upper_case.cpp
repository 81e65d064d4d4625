#include "app/widgets/upper_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "lib/text/utf8.h"

namespace korvel::app {

std::string upperCased(std::string_view text, std::string_view languageCode) {
  if (!text::isValidUtf8(text)) return std::string(text);
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  if (unicode.isBogus()) return std::string(text);
  const std::string language(languageCode);
  unicode.toUpper(icu::Locale(language.c_str()));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace korvel::app
