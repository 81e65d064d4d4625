#pragma once

// The few free-tier texts written into the cards in three languages: Russian for the language
// code "ru", Chinese for "zh", English for every other language.
//
//   std::string label = freeInlineText(texts, {.ru = "Включить", .zh = "开启", .en = "Enable"});

#include <string>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct FreeInlineTexts {
  std::string ru;
  std::string zh;
  std::string en;
};

std::string freeInlineText(const toolkit::l10n::Localizations& texts, const FreeInlineTexts& choices);

}  // namespace korvel::app
