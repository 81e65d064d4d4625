#pragma once

// NopayQuizMeasure: what the route picker measured before it waits for the quiz's plan: the
// single exits in the picker's order with their times, how many entries it has, and the pair
// route's exit as the first entry's rank 1 exit.

#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"

namespace korvel::app {

struct NopayQuizMeasure {
  std::vector<NopayQuizExit> exits;
  int entryCount = 0;
  // The start reply offers pair routes (false when it says nothing).
  bool pairAvailable = false;
  // The user's country code from the start reply; empty when absent.
  std::string homeCountry;
  // The rank 1 exit of the first entry candidate; both empty without one.
  std::string pairExitCountryName;
  std::string pairExitCountry;

  bool operator==(const NopayQuizMeasure&) const = default;
};

// No exits, no entries, no pairs, every text empty.
inline const NopayQuizMeasure kNopayEmptyQuizMeasure{};

}  // namespace korvel::app
