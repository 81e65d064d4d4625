#pragma once

// NopayQuizStarted: what the start reply told the quiz as soon as it arrived: the user's and
// the direct country, the network kind, the test's length, the single exits (not measured
// yet) and, when pairs are offered, the first entry's place.

#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"

namespace korvel::app {

struct NopayQuizStarted {
  std::string homeCountry;
  std::string homeCountryName;
  // Empty when the reply has no "direct_country".
  std::string directCountry;
  std::string directCountryName;
  // "cellular", "wifi" or another kind such as "unknown".
  std::string network;
  int minutes = 15;
  // Each with ms 0.
  std::vector<NopayQuizExit> exits;
  // The first entry candidate's place when the reply offers pairs; else empty.
  std::string entryCountry;
  std::string entryCountryName;
  std::string entryCity;

  // The pair route's entry lies in the user's own country: the quiz asks the entry question
  // only then. False whenever the entry country is empty.
  bool entryHome() const;

  bool operator==(const NopayQuizStarted&) const = default;
};

// What every reader uses while a session has no start facts yet.
inline const NopayQuizStarted kNopayDefaultQuizStarted{};

}  // namespace korvel::app
