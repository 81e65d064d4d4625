#pragma once

// The texts of the notifications page that are not in the translation files: the e-mail
// switch and the free plan's banner, in Russian, Chinese, and English for every other
// language of the app (the e-mails and the plan's terms exist in these three only).

#include <string>
#include <string_view>

namespace korvel::app::notifications_page {

struct EmailSwitchTexts {
  std::string title;
  std::string description;
};

struct FreeBannerTexts {
  std::string badge;
  std::string headline;
  std::string explanation;
  std::string button;
};

// By the language code of the app's locale ("ru", "zh", anything else).
EmailSwitchTexts emailSwitchTexts(std::string_view language);
FreeBannerTexts freeBannerTexts(std::string_view language, bool conditionMet);

}  // namespace korvel::app::notifications_page
