/*
 * Matches the lower-cased language code exactly, so "RU" gives Russian, while a longer code such
 * as "zh-cn" would give English.
 */
#include "app/features/free_tier/cards/free_inline_text.h"

#include "lib/text/ascii_case.h"

namespace korvel::app {

std::string freeInlineText(const toolkit::l10n::Localizations& texts, const FreeInlineTexts& choices) {
  const std::string language = text::asciiLower(texts.languageCode());
  if (language == "ru") return choices.ru;
  if (language == "zh") return choices.zh;
  return choices.en;
}

}  // namespace korvel::app
