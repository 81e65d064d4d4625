/*
 * Builds the list in two passes that share one set of upper-cased codes, so whichever entry is
 * listed first keeps its name and cities, and then sorts it. The search filters a finished list
 * without reordering it. Both functions return copies and leave their arguments alone, so a caller
 * can keep the full list and filter it anew for each query.
 */
#include "app/features/nopay/flow_b/chooser/nopay_quiz_countries.h"

#include <algorithm>
#include <set>
#include <string>

#include "app/localization/catalog_names.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::vector<NopayQuizCountry> nopayQuizCountryMerge(const std::vector<NopayQuizCountry>& loaded,
                                                    const std::vector<NopayQuizExit>& exits) {
  std::vector<NopayQuizCountry> merged;
  std::set<std::string> listed;
  for (const NopayQuizCountry& country : loaded) {
    NopayQuizCountry entry = country;
    entry.code = text::asciiUpper(country.code);
    if (listed.insert(entry.code).second) merged.push_back(std::move(entry));
  }
  std::set<std::string> exitCodes;
  for (const NopayQuizExit& exit : exits) {
    const std::string code = text::asciiUpper(exit.country);
    // Recorded before the checks below, so a catalogue country that is also an exit still sorts
    // into the first group.
    exitCodes.insert(code);
    // The length is tested first, so a code such as "" or "USA" is skipped without entering
    // listed.
    if (code.size() != 2 || !listed.insert(code).second) continue;
    merged.push_back({.code = code, .name = exit.countryName, .cities = {}});
  }
  std::stable_sort(merged.begin(), merged.end(), [&exitCodes](const NopayQuizCountry& a, const NopayQuizCountry& b) {
    const bool aExits = exitCodes.count(a.code) > 0;
    const bool bExits = exitCodes.count(b.code) > 0;
    if (aExits != bExits) return aExits;
    return a.name < b.name;
  });
  return merged;
}

std::vector<NopayQuizCountry> nopayQuizCountriesShown(const std::vector<NopayQuizCountry>& countries,
                                                      std::string_view query) {
  const std::string wanted = lowerCasedName(text::trimUnicodeSpace(query));
  if (wanted.empty()) return countries;
  std::vector<NopayQuizCountry> shown;
  for (const NopayQuizCountry& country : countries) {
    bool match = lowerCasedName(country.name).find(wanted) != std::string::npos;
    for (std::size_t i = 0; !match && i < country.cities.size(); ++i) {
      match = lowerCasedName(country.cities[i]).find(wanted) != std::string::npos;
    }
    if (match) shown.push_back(country);
  }
  return shown;
}

}  // namespace korvel::app
