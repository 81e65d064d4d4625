#pragma once

// NopayB5Plan: the quiz's recommendation drawn on its result step, made from the answers and
// what the picker measured, and its conversion into the picker's plan for the mode the user
// confirms (one exit or a pair route).
//
//   NopayB5Plan plan = nopayPlanB5(answers, measure);
//   NopayPickPlan pick = plan.pickPlan(answers, /*pair=*/(pairChosen && plan.pairOk) || !plan.exit);

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_measure.h"
#include "app/features/nopay/pick/plan/nopay_pick_plan.h"

namespace korvel::app {

struct NopayB5Plan {
  // The first of the ordered exits; none without exits.
  std::optional<NopayQuizExit> exit;
  // Pairs are offered and there is at least one entry.
  bool pairOk = false;
  bool pairOnly = false;
  // Name (else code) of the wanted country when the recommended exit lies elsewhere.
  std::optional<std::string> wantedMissing;
  std::vector<std::string> cids;
  std::vector<NopayQuizExit> exits;
  // The pair route's exit when pairOk, else empty.
  std::string pairExitCountry;
  std::string pairExitCountryName;
  // The wanted country when the purpose is country.
  std::optional<std::string> countryWanted;
  std::string countryWantedName;

  // The upper-case country the pick should aim at, or none. A skipped quiz never aims at the
  // recommended exit's country.
  std::optional<std::string> exitCountryFor(bool pair, bool skipped = false) const;

  // The picker's plan for the given mode with the page's current answers.
  NopayPickPlan pickPlan(const NopayQuizAnswers& answers, bool pair, bool skipped = false) const;

  bool operator==(const NopayB5Plan&) const = default;
};

NopayB5Plan nopayPlanB5(const NopayQuizAnswers& answers, const NopayQuizMeasure& measure);

// The plan of a quiz that was skipped or never opened: single mode, nothing aimed at but a
// country wanted before the skip; without a measure no order at all.
NopayPickPlan nopaySkipPlan(const NopayQuizAnswers& answers, const std::optional<NopayQuizMeasure>& measure);

}  // namespace korvel::app
