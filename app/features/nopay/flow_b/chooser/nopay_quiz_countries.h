#pragma once

// The list the quiz's country chooser offers: the catalogue's countries joined with the
// countries of the test's own exits, the exits' countries first, and the part of it that a
// search shows.
//
//   std::vector<NopayQuizCountry> all = nopayQuizCountryMerge(catalogue, exits);
//   std::vector<NopayQuizCountry> shown = nopayQuizCountriesShown(all, "  berl");

#include <string_view>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_country.h"

namespace korvel::app {

// One entry per upper-cased code (the first loaded one wins), then each exit country with a
// two-letter code not listed yet (the exit's name, no cities). Countries the test exits in
// come first; each group by name, compared character by character.
std::vector<NopayQuizCountry> nopayQuizCountryMerge(const std::vector<NopayQuizCountry>& loaded,
                                                    const std::vector<NopayQuizExit>& exits);

// The countries whose name or one of whose city names contains the trimmed query, ignoring
// case; all of them for a blank query. The order stays.
std::vector<NopayQuizCountry> nopayQuizCountriesShown(const std::vector<NopayQuizCountry>& countries,
                                                      std::string_view query);

}  // namespace korvel::app
