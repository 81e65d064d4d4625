/*
 * Turns keys, seconds and moments into the texts the screens show. The key helpers put a family
 * prefix before the key and pass it to the translations, and durations and check names go through
 * the same path. Countdowns and clock times need no translation.
 */
#include "app/features/nopay/ui/texts/nopay_texts.h"

#include <algorithm>

namespace korvel::app {
namespace {

using toolkit::l10n::Args;
using toolkit::l10n::Localizations;

// Pads but never cuts: 5 becomes 05 and 100 stays 100. Expects no negative number, since "-5"
// already has two characters and would pass unchanged.
std::string twoDigits(std::int64_t n) {
  std::string text = std::to_string(n);
  return text.size() < 2 ? std::string(2 - text.size(), '0') + text : text;
}

std::string family(const Localizations& texts, std::string_view prefix, std::string_view key, const Args& args) {
  std::string full(prefix);
  full += key;
  return texts.tr(full, args);
}

}  // namespace

std::string npTr(const Localizations& texts, std::string_view key, const Args& args) {
  return family(texts, "nopay.a.", key, args);
}

std::string npBcTr(const Localizations& texts, std::string_view key, const Args& args) {
  return family(texts, "nopay.a2c.", key, args);
}

std::string npPrice(const Localizations& texts, const NopayPriceLine& line) {
  Args args;
  for (const auto& [name, value] : line.args) args.set(name, value);
  std::string text = texts.tr(line.key, args);
  // A missing translation is recognised by getting the key itself back, so a translation equal to
  // its own key would also show the Russian text.
  return text == line.key ? line.textRu() : text;
}

std::string npCountdown(std::int64_t seconds) {
  // Clamped before the division, because / and % keep the sign in C++: -65 would give -1 and -5.
  // The type is spelled out as max needs both arguments to have the same one.
  const std::int64_t s = std::max<std::int64_t>(0, seconds);
  return twoDigits(s / 60) + ":" + twoDigits(s % 60);
}

std::string npClock(time::WallTime at, const time::UtcOffsetAt& offset) { return time::localClockText(at, offset); }

std::string npDuration(const Localizations& texts, std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(0, seconds);
  return npTr(texts, "dur_min_sec", {{"m", std::to_string(s / 60)}, {"s", std::to_string(s % 60)}});
}

std::string npCheckName(const Localizations& texts, NopayCheckCategory category, std::string_view countryName) {
  switch (category) {
    case NopayCheckCategory::foreign: return npTr(texts, "check_foreign");
    case NopayCheckCategory::video: return npTr(texts, "check_video");
    case NopayCheckCategory::social: return npTr(texts, "check_social");
    case NopayCheckCategory::messenger: return npTr(texts, "check_messenger");
    case NopayCheckCategory::localDirect:
      return npTr(texts, "check_direct", {{"country", std::string(countryName)}});
    case NopayCheckCategory::speed: return npTr(texts, "check_speed");
  }
  // Reached only by a value outside the listed categories. With no default in the switch,
  // compilers can warn when a new category has no case.
  return npTr(texts, "check_foreign");
}

}  // namespace korvel::app
