#pragma once

// The inline texts of the free notifications-required dialog in one language.
//
//   FreeNotificationsRequiredTexts t = freeNotificationsRequiredTexts("ru", freeNotificationsSharedPrice(upsell));
//   t.sharedButton;   // "Выбрать SHARED ($1.99/мес.) — без условий"

#include <optional>
#include <string>

#include "app/models/free_tier/free_upsell.h"

namespace korvel::app {

struct FreeNotificationsRequiredTexts {
  std::string badge;
  std::string title;
  std::string body;
  std::string pushTitle;
  std::string pushDescription;
  std::string emailTitle;
  std::string emailDescription;
  std::string chipEnabled;
  std::string chipDisabled;
  std::string enableButton;
  std::string sharedButton;
  std::string personalButton;
};

// The shared plan's monthly price: the upsell's monthly shared sum, else "$1.99".
std::string freeNotificationsSharedPrice(const std::optional<FreeUpsell>& upsell);

// `languageCode` "ru": Russian; "zh": Chinese; anything else: English.
FreeNotificationsRequiredTexts freeNotificationsRequiredTexts(const std::string& languageCode,
                                                              const std::string& price);

}  // namespace korvel::app
