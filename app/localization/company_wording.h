#pragma once

// The company screens carry their wording built in: Russian while the app's language is
// Russian, English in every other language. Both run left to right, also on a right-to-left
// screen (an Arabic user reads the English wording with its full stops where they belong).
//
//   const CompanyWording words;
//   Text::create({.data = words.pick("Принять", "Accept"), .textDirection = CompanyWording::kDirection})

#include <string>

#include "app/localization/app_locale.h"
#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::app {

struct CompanyWording {
  static constexpr toolkit::ui::TextDirection kDirection = toolkit::ui::TextDirection::ltr;

  bool russian = AppLocale::code() == "ru";

  std::string pick(const char* ru, const char* en) const { return russian ? ru : en; }
};

}  // namespace korvel::app
