#include "app/utils/location_search/location_search.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <utility>

#include "app/localization/catalog_names.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

// The plain letters that accented letters fold to. Letters without a row here keep their
// accents unless they are written with combining marks.
std::string_view foldedLetter(char32_t c) {
  switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å':
      return "a";
    case U'è': case U'é': case U'ê': case U'ë':
      return "e";
    case U'ì': case U'í': case U'î': case U'ï': case U'ı':
      return "i";
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': case U'ø':
      return "o";
    case U'ù': case U'ú': case U'û': case U'ü':
      return "u";
    case U'ç': case U'ć': case U'č':
      return "c";
    case U'ñ': case U'ń':
      return "n";
    case U'ś': case U'š':
      return "s";
    case U'ź': case U'ż': case U'ž':
      return "z";
    case U'ł':
      return "l";
    case U'ý': case U'ÿ':
      return "y";
    case U'ё':
      return "е";
    case U'ß':
      return "ss";
    default:
      return {};
  }
}

bool isCombiningMark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

// White space, hyphens, en and em dashes and underscores all separate words.
bool isWordSeparator(char32_t c) {
  return c == U'-' || c == U'\u2013' || c == U'\u2014' || c == U'_' || text::isUnicodeSpace(c);
}

// The text with every precomposed letter split into its base and combining marks (canonical
// decomposition), so that the marks of letters the table does not list (Turkish ğ and ş,
// Czech ě) fall away like the others. Text ICU cannot decompose stays as it is.
std::string decomposed(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || nfd == nullptr) return text;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
  icu::UnicodeString out = nfd->normalize(source, status);
  if (U_FAILURE(status)) return text;
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

// Marks that stay (those of other scripts: Arabic hamza, Hangul jamo) are put back together
// with their letters.
std::string composed(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return text;
  icu::UnicodeString out = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
  if (U_FAILURE(status)) return text;
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

std::vector<std::string> wordsOf(const std::string& form) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= form.size()) {
    const std::size_t end = std::min(form.find(' ', start), form.size());
    if (end > start) words.push_back(form.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void appendForm(std::string& haystack, std::string_view text) {
  if (!haystack.empty()) haystack += ' ';
  haystack += normalizeLocationSearch(text);
}

}  // namespace

std::string normalizeLocationSearch(std::string_view text) {
  // Lower case first (full Unicode rules: a capital dotted I becomes i with a combining dot,
  // which the mark removal below takes away).
  const std::string lower = lowerCasedName(text);
  // The table first, on the letters as written; then the rest decomposed, so that removing
  // the combining marks folds every accented letter, listed or not.
  std::string folded;
  folded.reserve(lower.size());
  text::forEachCodePoint(lower, [&](char32_t c) {
    if (const std::string_view plain = foldedLetter(c); !plain.empty()) {
      folded += plain;
    } else {
      text::appendUtf8(folded, c);
    }
  });
  std::string out;
  out.reserve(lower.size());
  bool pendingSpace = false;
  text::forEachCodePoint(decomposed(folded), [&](char32_t c) {
    if (isCombiningMark(c)) return;
    if (isWordSeparator(c)) {
      pendingSpace = true;
      return;
    }
    if (pendingSpace && !out.empty()) out += ' ';
    pendingSpace = false;
    text::appendUtf8(out, c);
  });
  return composed(out);
}

std::vector<LocationPair> searchLocations(const std::vector<VpnCountry>& countries, std::string_view query,
                                          std::string_view language) {
  const std::vector<std::string> words = wordsOf(normalizeLocationSearch(query));
  std::vector<LocationPair> out;
  for (const VpnCountry& country : countries) {
    // The country's part of every haystack.
    std::string countryForms;
    appendForm(countryForms, country.displayName(language));
    for (const VpnNameModel& name : country.names) appendForm(countryForms, name.name);
    for (VpnCity& city : country.cities()) {
      if (!city.defaultPackage()) continue;
      std::string haystack = countryForms;
      appendForm(haystack, city.displayName(language));
      for (const VpnNameModel& name : city.names) appendForm(haystack, name.name);
      bool matches = true;
      for (const std::string& word : words) {
        if (haystack.find(word) == std::string::npos) {
          matches = false;
          break;
        }
      }
      if (matches) out.push_back({std::move(city), country});
    }
  }
  return out;
}

}  // namespace korvel::app
