/*
 * Keeps a fixed table of two-letter country codes, lends it out whole, and normalises a single
 * code before looking it up there.
 */
#include "app/widgets/flags/country_codes.h"

#include <algorithm>
#include <array>

#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace {

// Must stay lower case and in ascending order, as the binary search in flagCountryCode relies on
// both. The size has to follow the entries: too many do not compile, while too few leave empty
// views at the end, which break the order.
constexpr std::array<std::string_view, 249> kIsoCodes = {
    "ad", "ae", "af", "ag", "ai", "al", "am", "ao", "aq", "ar", "as", "at", "au", "aw", "ax", "az",
    "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bl", "bm", "bn", "bo", "bq", "br", "bs",
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn",
    "co", "cr", "cu", "cv", "cw", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee",
    "eg", "eh", "er", "es", "et", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gb", "gd", "ge", "gf",
    "gg", "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm",
    "hn", "hr", "ht", "hu", "id", "ie", "il", "im", "in", "io", "iq", "ir", "is", "it", "je", "jm",
    "jo", "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc",
    "li", "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mf", "mg", "mh", "mk",
    "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na",
    "nc", "ne", "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg",
    "ph", "pk", "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "rs", "ru", "rw",
    "sa", "sb", "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss",
    "st", "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to",
    "tr", "tt", "tv", "tw", "tz", "ua", "ug", "um", "us", "uy", "uz", "va", "vc", "ve", "vg", "vi",
    "vn", "vu", "wf", "ws", "ye", "yt", "za", "zm", "zw",
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const std::string_view> isoCountryCodes() { return kIsoCodes; }

std::optional<std::string> flagCountryCode(std::string_view code) {
  // Refuses other lengths, empty input included, before a string is made.
  if (code.size() != 2) return std::nullopt;
  std::string lower = text::asciiLower(code);
  // "uk" is reserved for the United Kingdom at its own request and is what several
  // services send for it; its flag is the one of "gb".
  if (lower == "uk") lower = "gb";
  // The table decides what counts as known: "UK" becomes "uk", then "gb", and is returned, while
  // "XX" becomes "xx", is not found and gives none.
  if (!std::binary_search(kIsoCodes.begin(), kIsoCodes.end(), std::string_view(lower))) return std::nullopt;
  return lower;
}

}  // namespace korvel::app
