#pragma once

// Exits and measures for the quiz logic's tables, and the cids of a list in order.

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_measure.h"

namespace korvel::app::testing {

// An exit whose cid tells its country and time ("fr10"), so an order reads as a list of cids.
inline NopayQuizExit quizExit(std::string country, int ms, std::optional<bool> ruOpen = std::nullopt,
                              std::string cid = {}) {
  NopayQuizExit exit;
  exit.cid = cid.empty() ? country + std::to_string(ms) : std::move(cid);
  exit.country = country;
  exit.countryName = country.empty() ? std::string() : "Name of " + country;
  exit.ms = ms;
  exit.ruOpen = ruOpen;
  return exit;
}

inline NopayQuizMeasure quizMeasure(std::vector<NopayQuizExit> exits, std::string home = "KZ") {
  NopayQuizMeasure measure;
  measure.exits = std::move(exits);
  measure.homeCountry = std::move(home);
  return measure;
}

inline std::vector<std::string> cidsOf(const std::vector<NopayQuizExit>& exits) {
  std::vector<std::string> out;
  for (const NopayQuizExit& exit : exits) out.push_back(exit.cid);
  return out;
}

}  // namespace korvel::app::testing
