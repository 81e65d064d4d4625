#include "app/localization/app_locale.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(AppLocaleTest, OnlyTheAppsLanguagesAreKept) {
  const std::pair<const char*, const char*> cases[] = {{"ru", "ru"}, {"ar", "ar"}, {"ja", "en"}, {"en", "en"}, {"id", "id"}};
  for (const auto& [language, code] : cases) {
    AppLocale::update(toolkit::l10n::Locale(language));
    EXPECT_EQ(AppLocale::code(), code) << language;
  }
  AppLocale::update(toolkit::l10n::Locale("en"));
}

}  // namespace
}  // namespace korvel::app
