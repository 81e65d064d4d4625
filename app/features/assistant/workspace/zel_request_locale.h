#pragma once

// The locale a message to the assistant asks its answer in, from the interface language's
// code: "ru" stays "ru", "zh" becomes "cn", every other language "en".

#include <string>
#include <string_view>

namespace korvel::app {

inline std::string zelRequestLocale(std::string_view languageCode) {
  if (languageCode == "ru") return "ru";
  if (languageCode == "zh") return "cn";
  return "en";
}

}  // namespace korvel::app
