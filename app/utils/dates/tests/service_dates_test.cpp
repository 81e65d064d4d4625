// Service dates: the ISO forms read (and every other form refused), local and zoned texts on
// a device east and west of UTC, the forever threshold in local time and in UTC, the medium
// date and time of the app's languages with the Cyrillic year word dropped only at the end,
// and the paid-until label of readable, unreadable, empty and forever texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/utils/dates/service_dates.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

// Puts the device into a time zone for one test and back afterwards.
class DeviceZone {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not survive a change of that variable. tzset then makes the C library take up the new zone.
  explicit DeviceZone(const char* zone) {
    const char* before = std::getenv("TZ");
    if (before != nullptr) _saved = before;
    setenv("TZ", zone, 1);
    tzset();
  }
  // A variable that was unset before is unset again rather than set to an empty text, since the C
  // library treats the two differently. The second tzset is needed so that later tests do not go
  // on with this zone.
  ~DeviceZone() {
    if (_saved) {
      setenv("TZ", _saved->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would put the zone back a second time, possibly in the middle of another test.
  DeviceZone(const DeviceZone&) = delete;
  DeviceZone& operator=(const DeviceZone&) = delete;

 private:
  // None when TZ was not set at construction, which the destructor tells apart from a value that
  // was set but empty.
  std::optional<std::string> _saved;
};

// POSIX zones count west of UTC as positive: "<+03>-3" is three hours east.
constexpr const char* kThreeEast = "<+03>-3";
// Five hours behind UTC: 02:00 UTC on January 5 reads as 21:00 on January 4.
constexpr const char* kFiveWest = "<-05>5";

// The result is dereferenced unchecked, so the text must be a readable ISO form. The callers write
// a "Z", which keeps the expected instants independent of the zone a test has set.
time::MicroTime utc(const char* text) { return *time::parseIso8601(text); }

// The same translations serve as the screen's own and as the English fallback, so a key in json is
// found whichever of the two is asked.
toolkit::l10n::Localizations textsOf(const char* language, const char* json) {
  const toolkit::l10n::Translations translations = toolkit::l10n::Translations::parse(json);
  return toolkit::l10n::Localizations(toolkit::l10n::Locale(language), translations, toolkit::l10n::Locale("en"),
                                      translations);
}

// With the device at +03, a text read on the wrong clock is off by hours and fails, which a device
// at UTC would hide. Local midnight of January 5 is 21:00 UTC on January 4.
TEST(ServiceDates, TheAcceptedFormsAreReadOnTheDeviceClockOrAtTheirZone) {
  const DeviceZone zone(kThreeEast);
  struct Case {
    const char* text;
    const char* instant;
  };
  // Rows without a zone lose three hours on the way to UTC; rows with one ignore the device.
  // "14:05-0130" lies behind UTC, so the offset is added: 14:05 + 1:30 = 15:35.
  const Case cases[] = {
      {"2024-01-05", "2024-01-04T21:00:00Z"},
      {"  2024-01-05\t", "2024-01-04T21:00:00Z"},
      {"20240105", "2024-01-04T21:00:00Z"},
      {"2024-01-05 14:05:00", "2024-01-05T11:05:00Z"},
      {"2024-01-05T14:05:00", "2024-01-05T11:05:00Z"},
      {"2024-01-05T14", "2024-01-05T11:00:00Z"},
      {"20240105T1405", "2024-01-05T11:05:00Z"},
      {"2024-01-05T14:05:00.123Z", "2024-01-05T14:05:00.123Z"},
      {"2024-01-05T14:05:00,5z", "2024-01-05T14:05:00.500Z"},
      {"2024-01-05 14:05:00 +03:00", "2024-01-05T11:05:00Z"},
      {"2024-01-05T14:05-0130", "2024-01-05T15:35:00Z"},
      {"2024-01-05T14:05+03", "2024-01-05T11:05:00Z"},
      {"+002024-01-05T00:00:00Z", "2024-01-05T00:00:00Z"},
  };
  for (const Case& c : cases) {
    const std::optional<time::MicroTime> at = parseServiceDate(c.text);
    // An assertion rather than an expectation, because the next line dereferences the value.
    ASSERT_TRUE(at) << c.text;
    EXPECT_EQ(*at, utc(c.instant)) << c.text;
  }
}

// Near misses of the accepted forms stand beside plainly different ones: a zone after a date
// without a time, two blanks before the time, a small "t", single-digit month and day, a two-digit
// year. Month 13, day 32 and hour 25 have the right shape but are out of range. No zone is set,
// since no instant comes out.
TEST(ServiceDates, OtherFormsAndBlankTextsGiveNone) {
  for (const char* text : {"", "   ", "\xC2\xA0", "05.01.2024", "05.01.2024 23:59", "Jan 5, 2024", "2024-1-5",
                           "2024-01-05 EST", "2024-01-05Z", "2024-01-05  14:05", "2024-01-05t14:05", "24-01-05",
                           "2024-01-05T14:05:00 GMT", "tomorrow", "2024-13-01", "2024-01-32", "2024-01-05T25:00"}) {
    EXPECT_EQ(parseServiceDate(text), std::nullopt) << "'" << text << "'";
  }
}

// The device is at UTC so that the number 20240105, read as a date alone and thus as local
// midnight, equals midnight UTC. A null pointer and a JSON null both give none, and so does a
// boolean, whose text form is no date.
TEST(ServiceDates, JsonValuesAreReadInTheirTextForm) {
  const DeviceZone zone("UTC");
  const json::Json text = "2024-01-05T10:00:00Z";
  const json::Json digits = 20240105;
  const json::Json null;
  const json::Json yes = true;
  EXPECT_EQ(parseServiceDate(&text), utc("2024-01-05T10:00:00Z"));
  EXPECT_EQ(parseServiceDate(&digits), utc("2024-01-05T00:00:00Z")) << "a number in its decimal form";
  EXPECT_EQ(parseServiceDate(nullptr), std::nullopt);
  EXPECT_EQ(parseServiceDate(&null), std::nullopt);
  EXPECT_EQ(parseServiceDate(&yes), std::nullopt);
}

// Each block holds its own DeviceZone, so the first zone is undone before the second is set.
// Parsing and formatting must both happen inside the block, as both read the device's clock.
TEST(ServiceDates, DateAndTimeAreShownOnTheDeviceClock) {
  {
    const DeviceZone zone(kThreeEast);
    EXPECT_EQ(formatServiceDateTime(*parseServiceDate("2024-01-05T14:05:00Z"), "en"), "Jan 5, 2024, 17:05");
    EXPECT_EQ(formatServiceDateTime(*parseServiceDate("2024-01-05T14:05:00+03:00"), "en"), "Jan 5, 2024, 14:05");
    EXPECT_EQ(formatServiceDateTime(*parseServiceDate("2024-01-05 14:05:00"), "en"), "Jan 5, 2024, 14:05");
    EXPECT_EQ(formatServiceDateTime(*parseServiceDate("2024-01-05T23:30:00Z"), "en"), "Jan 6, 2024, 02:30")
        << "the day moves with the clock";
    // 23:30 UTC is already 02:30 on January 6 at +03, so only the UTC fields still give January 5.
    EXPECT_EQ(formatServiceDate(*parseServiceDate("2024-01-05T23:30:00Z"), "en", DateFields::utc), "Jan 5, 2024")
        << "a calendar date of its own keeps its UTC day";
  }
  {
    const DeviceZone zone(kFiveWest);
    EXPECT_EQ(formatServiceDateTime(*parseServiceDate("2024-01-05T02:00:00Z"), "en"), "Jan 4, 2024, 21:00");
  }
}

// At UTC the expected hour equals the one in the text, which leaves the locale's pattern as the
// only thing under test.
TEST(ServiceDates, TheMediumDateOfEachLanguageAndTheCyrillicYearWordDroppedAtTheEnd) {
  const DeviceZone zone("UTC");
  const time::MicroTime at = utc("2024-01-05T14:05:00Z");
  struct Case {
    const char* locale;
    const char* date;
    const char* dateTime;
  };
  // The Chinese literals are split after the year character because a hexadecimal escape takes in
  // every hex digit that follows, and the month's "1" would become part of it. Indonesian writes
  // the time with a dot, "14.05".
  const Case cases[] = {
      {"en", "Jan 5, 2024", "Jan 5, 2024, 14:05"},
      {"ru", "5 \xD1\x8F\xD0\xBD\xD0\xB2. 2024", "5 \xD1\x8F\xD0\xBD\xD0\xB2. 2024, 14:05"},
      {"de", "5. Jan. 2024", "5. Jan. 2024, 14:05"},
      {"fr", "5 janv. 2024", "5 janv. 2024, 14:05"},
      {"es", "5 ene 2024", "5 ene 2024, 14:05"},
      {"it", "5 gen 2024", "5 gen 2024, 14:05"},
      {"pt", "5 de jan. de 2024", "5 de jan. de 2024, 14:05"},
      {"tr", "5 Oca 2024", "5 Oca 2024, 14:05"},
      {"id", "5 Jan 2024", "5 Jan 2024, 14.05"},
      {"zh", "2024\xE5\xB9\xB4" "1\xE6\x9C\x88" "5\xE6\x97\xA5", "2024\xE5\xB9\xB4" "1\xE6\x9C\x88" "5\xE6\x97\xA5, 14:05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatServiceDate(at, c.locale), c.date) << c.locale;
    EXPECT_EQ(formatServiceDateTime(at, c.locale), c.dateTime) << c.locale;
  }
  // Arabic and Urdu: the locale's own digits and month names, never a Cyrillic word.
  for (const char* locale : {"ar", "ur", "ru", "uk", "be", "kk"}) {
    // These locales are checked for the absence of the year word, not for their exact text. In the
    // date with time the word would stand just before the comma, so the search is for "г."
    // followed by one.
    const std::string date = formatServiceDate(at, locale);
    EXPECT_FALSE(date.empty()) << locale;
    EXPECT_FALSE(date.ends_with("\xD0\xB3.")) << locale << ": " << date;
    EXPECT_EQ(formatServiceDateTime(at, locale).find("\xD0\xB3.,"), std::string::npos) << locale;
  }
  EXPECT_EQ(formatServiceDate(at, ""), "Jan 5, 2024") << "no locale is English";
}

// Exactly one white-space character goes with the word: two blanks before "г." leave one at the
// end, and " г." becomes empty. A bare "г." stays, having no white space before it. A capital
// letter or a missing dot also keeps the text whole.
TEST(ServiceDates, OnlyATrailingYearWordAfterWhiteSpaceGoes) {
  struct Case {
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {"5 янв. 2024 г.", "5 янв. 2024"},
      {"5 янв. 2024\xC2\xA0г.", "5 янв. 2024"},
      {"5 янв. 2024\xE2\x80\xAFг.", "5 янв. 2024"},
      {"5 янв. 2024г.", "5 янв. 2024г."},
      {"2024 г. 5 янв.", "2024 г. 5 янв."},
      {"5 янв. 2024 г", "5 янв. 2024 г"},
      {"5 янв. 2024 Г.", "5 янв. 2024 Г."},
      {"5 янв. 2024  г.", "5 янв. 2024 "},
      {" г.", ""},
      {"г.", "г."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutCyrillicYearWord(c.text), c.kept) << c.text;
}

// Either clock reaching 2100 is enough, and some rows reach it on one only. 23:30-01:00 is 00:30
// UTC in 2100 but 19:30 on December 31 five hours west; 22:00 UTC is still 2099 there but 01:00 in
// 2100 three hours east.
TEST(ServiceDates, ForeverIsTheYear2100OnTheDeviceClockOrInUtc) {
  struct Case {
    const char* zone;
    const char* text;
    bool forever;
  };
  const Case cases[] = {
      {"UTC", "2100-01-01", true},
      {"UTC", "2150-06-01T00:00:00Z", true},
      {kFiveWest, "2099-12-31T23:30:00-01:00", true},   // 2100-01-01T00:30Z
      {kThreeEast, "2099-12-31T23:30:00-01:00", true},
      {kThreeEast, "2099-12-31T22:00:00Z", true},         // local 2100-01-01T01:00
      {kFiveWest, "2099-12-31", false},
      {"UTC", "2099-12-31", false},
      {"UTC", "2024-01-05", false},
  };
  for (const Case& c : cases) {
    // Set before the text is parsed and kept until the check is done, because a text without a
    // zone and the local year both depend on it.
    const DeviceZone zone(c.zone);
    EXPECT_EQ(isForeverDate(parseServiceDate(c.text)), c.forever) << c.zone << " " << c.text;
  }
  EXPECT_FALSE(isForeverDate(std::nullopt)) << "no date is never forever";
}

// West of UTC, local midnight of 2099-12-31 is 05:00 UTC on the same day, so the last day before
// the threshold still shows as a date on both clocks.
TEST(ServiceDates, ThePaidUntilLabel) {
  const DeviceZone zone(kFiveWest);
  const toolkit::l10n::Localizations en = textsOf("en", R"({"service_forever": "Forever"})");
  const toolkit::l10n::Localizations ru = textsOf("ru", R"({"service_forever": "Бессрочно"})");
  // The rows point at the texts above, which must outlive the table. The no-break space ends the
  // first word just as a blank does, and its literal is split so that the digits after it do not
  // join the escape.
  struct Case {
    const char* text;
    const toolkit::l10n::Localizations* texts;
    const char* label;
  };
  const Case cases[] = {
      {"", &en, ""},
      {"   ", &en, ""},
      {"2024-01-05", &en, "Jan 5, 2024"},
      {"2099-12-31", &en, "Dec 31, 2099"},
      {"2100-01-01", &en, "Forever"},
      {"2100-01-01", &ru, "Бессрочно"},
      {"05.01.2024", &en, "05.01.2024"},
      {" 05.01.2024 23:59", &en, "05.01.2024"},
      {"05.01.2024\xC2\xA0" "23:59", &en, "05.01.2024"},
      {"2024-01-05", &ru, "5 \xD1\x8F\xD0\xBD\xD0\xB2. 2024"},
  };
  for (const Case& c : cases) {
    // The locale is taken from the same texts as the label, so the Russian row gets both its date
    // pattern and its word for forever from one object.
    EXPECT_EQ(paidUntilLabel(c.text, serviceDateLocale(*c.texts), *c.texts), c.label) << "'" << c.text << "'";
  }
}

// Empty parts leave no separator behind: "pt" without a script gives "pt_BR", not "pt__BR".
TEST(ServiceDates, TheLocaleTagJoinsLanguageScriptAndCountry) {
  const toolkit::l10n::Translations none = toolkit::l10n::Translations::parse("{}");
  // The fallback locale is English throughout, so a tag taken from the fallback instead of the
  // screen's own locale would show up as "en".
  const auto tagOf = [&](toolkit::l10n::Locale locale) {
    return serviceDateLocale(toolkit::l10n::Localizations(locale, none, toolkit::l10n::Locale("en"), none));
  };
  EXPECT_EQ(tagOf(toolkit::l10n::Locale("ru")), "ru");
  EXPECT_EQ(tagOf(toolkit::l10n::Locale("pt", "", "BR")), "pt_BR");
  EXPECT_EQ(tagOf(toolkit::l10n::Locale("zh", "Hant", "TW")), "zh_Hant_TW");
}

}  // namespace
}  // namespace korvel::app
