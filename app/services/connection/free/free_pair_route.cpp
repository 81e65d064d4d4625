// The pure readings of the pair fallback: which failure texts name a failure of the tunnel
// itself, and which entry city a pair route takes for a saved route.

#include <algorithm>
#include <array>
#include <regex>

#include "app/services/connection/free/free_pair_fallback.h"
#include "app/services/draxo/facts/draxo_attempt_facts.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Compared by exact equality, so a longer token that merely begins with one of these does not
// qualify.
constexpr std::array<std::string_view, 8> kTunnelFailures{"carrier_timeout", "carrier_closed", "carrier_socket",
                                                          "start_timeout",   "timeout",        "draxo_timeout",
                                                          "node_unreachable", "carrier"};

// The entry city codes each home country prefers, best first.
constexpr std::array<std::string_view, 9> kRussianEntries{"ovb1", "kaz1", "led1", "mow1", "mow2",
                                                          "ovb",  "kaz",  "led",  "mow"};
// Both lists put the numbered codes before the bare ones. The bare ones also serve as label
// prefixes in pairFor, where "ist" matches a label such as "Istanbul".
constexpr std::array<std::string_view, 8> kIranianEntries{"ist1", "dxb1", "hel1", "fra1", "ist", "dxb", "hel", "fra"};
// Where an Iranian route enters when no listed code matches.
constexpr std::array<std::string_view, 4> kIranianLastResort{"TR", "AE", "FI", "DE"};

constexpr std::string_view kFreeErrorPrefix = "free_error:";

bool isTunnelCode(std::string_view code) {
  return std::find(kTunnelFailures.begin(), kTunnelFailures.end(), code) != kTunnelFailures.end();
}

// The returned views point into constant arrays that live for the whole program, so they stay
// valid after the call. An empty list tells pairFor that the country has no fallback.
std::vector<std::string_view> entryCodesFor(const std::string& country) {
  if (country == "RU") return {kRussianEntries.begin(), kRussianEntries.end()};
  if (country == "IR") return {kIranianEntries.begin(), kIranianEntries.end()};
  return {};
}

using Candidates = std::vector<const FreeVpnLocation*>;

// Candidates point into the locations passed to pairFor, so the result must not be kept beyond
// that call.
const FreeVpnLocation* withCity(const Candidates& candidates, std::int64_t cityId) {
  for (const FreeVpnLocation* location : candidates) {
    if (location->cityId == cityId) return location;
  }
  return nullptr;
}

// The recommended entry, when it is set, is not the saved entry and is a candidate.
const FreeVpnLocation* recommended(const FreeVpnCapabilities& capabilities, const Candidates& candidates,
                                   std::optional<std::int64_t> currentEntry) {
  const std::optional<std::int64_t>& id = capabilities.recommendedEntryCityId;
  // For a single route currentEntry is empty and compares unequal to a set id, so the
  // recommendation is then judged only by being a candidate.
  if (!id || id == currentEntry) return nullptr;
  return withCity(candidates, *id);
}

}  // namespace

// A code recognised by DraxoAttemptFacts is handed back as it is, even when it is not a tunnel
// failure; only the token read from the text below is limited to the tunnel list. isTunnelFailure
// therefore tests the result again.
std::string FreePairFallback::reasonCode(std::string_view detail) {
  const std::string_view trimmed = text::trimUnicodeSpace(detail);
  if (trimmed.empty()) return "other";
  std::string code = DraxoAttemptFacts::errorCode(trimmed);
  if (code != "other") return code;
  std::string lowered = text::asciiLower(trimmed);
  // At most one prefix is cut. When the facts give "other", "Connect.Carrier_Timeout (5s)" is
  // lowered and cut to "carrier_timeout (5s)", and the token is "carrier_timeout".
  if (lowered.starts_with("connect.")) {
    lowered.erase(0, 8);
  } else if (lowered.starts_with("error:")) {
    lowered.erase(0, 6);
  }
  // Takes a token of 3 to 48 characters that ends at the end of the text, a colon, white space or
  // "(". "carrier-timeout" gives no token, since the hyphen neither belongs to it nor ends it.
  // Being static, the expression is built once.
  static const std::regex kLowerToken(R"(^([a-z][a-z0-9_]{2,47})(?=$|[:\s(]))");
  std::smatch match;
  if (!std::regex_search(lowered, match, kLowerToken)) return "other";
  const std::string token = match[1].str();
  if (token == "draxo_carrier") return "carrier";
  return isTunnelCode(token) ? token : "other";
}

bool FreePairFallback::isTunnelFailure(const std::optional<std::string>& detail) {
  const std::string text = detail.value_or("");
  // The prefix is tested before any code is read, so an allocation error stays excluded even if
  // its text also names a timeout.
  if (text.empty() || text.starts_with(kFreeErrorPrefix)) return false;
  return isTunnelCode(reasonCode(text));
}

// Picks the entry in stages: a home-country city if one is available, otherwise a foreign one by
// recommendation, listed code and, for "IR", country. The exit is kept as saved.
std::optional<std::vector<std::int64_t>> FreePairFallback::pairFor(const FreeVpnCapabilities& capabilities,
                                                                   const std::vector<std::int64_t>& cityIds,
                                                                   const std::string& domesticCountryCode,
                                                                   const std::vector<FreeVpnLocation>& locations) {
  if (cityIds.empty() || cityIds.size() > 2) return std::nullopt;
  const std::vector<std::string_view> codes = entryCodesFor(domesticCountryCode);
  if (codes.empty()) return std::nullopt;
  const std::optional<std::int64_t> currentEntry =
      cityIds.size() == 2 ? std::optional<std::int64_t>(cityIds.front()) : std::nullopt;
  const std::int64_t exit = cityIds.back();

  const auto exitAt = std::find_if(locations.begin(), locations.end(),
                                   [exit](const FreeVpnLocation& location) { return location.cityId == exit; });
  // A pair needs an exit known to lie abroad; one that is unlisted, has no country or is in the
  // home country gives no pair.
  if (exitAt == locations.end() || exitAt->countryCode.empty() || exitAt->countryCode == domesticCountryCode) {
    return std::nullopt;
  }

  Candidates domestic;
  Candidates others;
  for (const FreeVpnLocation& location : locations) {
    // Leaving out the saved entry makes the retry differ from the route that failed: for {3, 21}
    // both 3 and 21 are dropped. For a single route the empty currentEntry matches no city.
    if (!location.available || location.cityId == exit || location.cityId == currentEntry) continue;
    // Home cities are in this list as well, but it is read only when domestic is empty, so by then
    // it holds foreign cities alone.
    others.push_back(&location);
    if (location.countryCode == domesticCountryCode) domestic.push_back(&location);
  }
  const auto pairWith = [exit](const FreeVpnLocation* entry) { return std::vector<std::int64_t>{entry->cityId, exit}; };

  if (!domestic.empty()) {
    if (const FreeVpnLocation* entry = recommended(capabilities, domestic, currentEntry)) return pairWith(entry);
    // The preference list reorders only a route that already was a pair.
    if (currentEntry) {
      // Codes form the outer loop, so preference beats list order: with "mow1" listed before
      // "kaz1", "kaz1" is taken.
      for (std::string_view code : codes) {
        for (const FreeVpnLocation* location : domestic) {
          if (location->cityCode == code) return pairWith(location);
        }
      }
    }
    return pairWith(domestic.front());
  }

  if (others.empty()) return std::nullopt;
  if (const FreeVpnLocation* entry = recommended(capabilities, others, currentEntry)) return pairWith(entry);
  // Each code is tried on every candidate before the next code. For "IR" with the labels
  // "Frankfurt" and "Istanbul" and no matching city codes, "ist" comes before "fra", so Istanbul
  // wins.
  for (std::string_view code : codes) {
    for (const FreeVpnLocation* location : others) {
      if (location->cityCode == code || text::asciiLower(location->label).starts_with(code)) return pairWith(location);
    }
  }
  if (domesticCountryCode == "IR") {
    // Here the locations are the outer loop, so the first listed city in any of the four countries
    // wins: a "DE" city listed before a "TR" one is taken.
    for (const FreeVpnLocation* location : others) {
      if (std::find(kIranianLastResort.begin(), kIranianLastResort.end(), location->countryCode) !=
          kIranianLastResort.end()) {
        return pairWith(location);
      }
    }
  }
  return std::nullopt;
}

}  // namespace korvel::app
