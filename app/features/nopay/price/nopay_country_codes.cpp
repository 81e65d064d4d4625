/*
 * Decides whether a text is a usable country code and hands out normalised codes. Checks and
 * results go through the same trim-and-upper-case step, so a text that passes is returned in
 * exactly the form that was checked.
 */
#include "app/features/nopay/price/nopay_country_codes.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::string normalised(std::string_view text) { return text::asciiUpper(text::trim(text)); }

}  // namespace

bool nopayIsoCountry(std::optional<std::string_view> text) {
  const std::string code = normalised(text.value_or(""));
  // The size counts bytes, so a single accented letter of two UTF-8 bytes gets past here and is
  // turned down by the A-Z test below.
  if (code.size() != 2) return false;
  for (char c : code) {
    if (c < 'A' || c > 'Z') return false;
  }
  return code != "ZZ" && code != "XX";
}

std::optional<CarryoverDirect> nopayValidDirect(const std::optional<CarryoverDirect>& direct) {
  if (!direct || !nopayIsoCountry(direct->country)) return std::nullopt;
  return CarryoverDirect{.country = normalised(direct->country), .on = direct->on};
}

std::string nopayCheckoutCountrySeed(std::string_view first, std::string_view second) {
  if (nopayIsoCountry(first)) return normalised(first);
  if (nopayIsoCountry(second)) return normalised(second);
  return "";
}

}  // namespace korvel::app
