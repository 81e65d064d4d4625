// The language in use as code without a screen reads it: before the root first records it
// the system's, then the recorded one; and the listeners, told of later changes only.

#include "app/localization/app_locale.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

using toolkit::l10n::Locale;

// Listeners stay for the process, as in the app: they record into this list, which each
// test clears.
std::vector<std::string>& heard() {
  // A function-local static, so the list outlives each test and the listeners can go on writing to
  // it.
  static std::vector<std::string> calls;
  return calls;
}

void addListenersOnce() {
  // The initialiser of a static runs once per process. Adding the listeners for every test would
  // make each change appear several times in the list.
  static const bool added = [] {
    AppLocale::addListener([] {
      heard().push_back("first:" + AppLocale::code());
      // Thrown after the entry is written, so the list shows both that this listener ran and
      // whether the next one was still called.
      throw std::runtime_error("a listener that fails");
    });
    AppLocale::addListener([] { heard().push_back("second:" + AppLocale::code()); });
    return true;
  }();
  (void)added;
}

class AppLocaleTest : public ::testing::Test {
 protected:
  // Saves ICU's default locale before a test changes it, and forgets any recorded code so that
  // each test starts as a fresh process would.
  AppLocaleTest() : _system(icu::Locale::getDefault()) {
    AppLocale::resetRecordedCode();
    addListenersOnce();
    heard().clear();
  }
  // The default locale and the recorded code are process-wide, so both are put back for whatever
  // test runs next.
  ~AppLocaleTest() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(_system, status);
    AppLocale::resetRecordedCode();
  }
  static void setSystem(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::createFromName(name), status);
    // A failed ASSERT leaves only this helper; the calling test goes on and reports its own
    // mismatches.
    ASSERT_TRUE(U_SUCCESS(status)) << name;
  }

 private:
  icu::Locale _system;
};

TEST_F(AppLocaleTest, BeforeTheFirstRecordingTheCodeIsTheSystemsLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"pt_BR", "pt"}, {"de-AT", "de"}, {"zh_Hant_TW", "zh"}, {"ko_KR", "ko"}, {"EN_us", "en"}};
  for (const auto& [system, code] : cases) {
    setSystem(system);
    EXPECT_EQ(AppLocale::code(), code) << system << " (unchecked: Korean stays Korean)";
  }
  // Changing the system's locale is not a recorded change, so no listener is called.
  EXPECT_TRUE(heard().empty());
}

TEST_F(AppLocaleTest, TheRecordedCodeIsCanonicalAndWinsOverTheSystem) {
  // A system language that none of the cases expects, so a result of "pt" would reveal that the
  // recorded code was ignored.
  setSystem("pt_BR");
  // "iw" and "in" are the old codes for Hebrew and Indonesian and must come back as "he" and "id".
  const std::pair<const char*, const char*> cases[] = {{"iw", "he"}, {"in", "id"}, {"AR", "ar"}, {"ru", "ru"}};
  for (const auto& [language, code] : cases) {
    AppLocale::update(Locale(language));
    EXPECT_EQ(AppLocale::code(), code) << language;
  }
}

TEST_F(AppLocaleTest, ListenersHearOfLaterChangesOnlyAndAFailingOneStopsNoOther) {
  // The fixture has just reset the recorded code, which makes this update count as the first
  // recording.
  AppLocale::update(Locale("en"));
  EXPECT_TRUE(heard().empty()) << "the first recording of the process tells nobody";
  AppLocale::update(Locale("en"));
  EXPECT_TRUE(heard().empty()) << "the same language is no change";
  AppLocale::update(Locale("ar"));
  // Each entry carries the code read inside the listener, so "first:ar" also shows that the new
  // code is recorded before anyone is told.
  EXPECT_EQ(heard(), (std::vector<std::string>{"first:ar", "second:ar"}));
  EXPECT_EQ(AppLocale::code(), "ar") << "a listener that fails leaves the change recorded";
  AppLocale::update(Locale("ar", "", "SA"));
  // Still the two entries from the change to "ar": adding a region to the same language calls
  // nobody.
  EXPECT_EQ(heard().size(), 2u) << "only the language counts";
}

}  // namespace
}  // namespace korvel::app
