/*
 * Formats an amount with ICU's number formatter and returns it as UTF-8. Input is checked first,
 * and a failure reported by ICU becomes an empty optional, so callers need no ICU types or error
 * codes.
 */
#include "platform/toolkit/l10n/money_format.h"

#include <unicode/currunit.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cmath>

#include "lib/text/ascii_class.h"

namespace korvel::toolkit::l10n {

namespace {

// Checks the form only: "zzz" passes, whether or not such a currency exists.
bool isCurrencyCode(std::string_view code) {
  if (code.size() != 3) return false;
  for (const char c : code) {
    if (!text::isAsciiLetter(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> formatMoney(double amount, std::string_view currencyCode, const Locale& locale) {
  if (locale.isEmpty() || !std::isfinite(amount) || !isCurrencyCode(currencyCode)) return std::nullopt;
  const icu::Locale icuLocale(locale.toString().c_str());
  if (icuLocale.isBogus()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The length is passed explicitly because a string_view need not end in a null character.
  const icu::CurrencyUnit unit(icu::StringPiece(currencyCode.data(), static_cast<int32_t>(currencyCode.size())), status);
  if (U_FAILURE(status)) return std::nullopt;
  // Both calls share one status, and ICU functions do nothing once it holds a failure, so a single
  // check after the chain covers them.
  const icu::UnicodeString formatted = icu::number::NumberFormatter::withLocale(icuLocale)
                                           .unit(unit)
                                           .formatDouble(amount, status)
                                           .toString(status);
  if (U_FAILURE(status) || formatted.isEmpty()) return std::nullopt;
  std::string out;
  formatted.toUTF8String(out);
  return out;
}

}  // namespace korvel::toolkit::l10n
