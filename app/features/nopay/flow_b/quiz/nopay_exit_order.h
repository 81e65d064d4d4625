#pragma once

// Orderings of the quiz's exits: by what the quiz answers ask for (nopayQuizOrder), by
// distance from one country (nopayNearestFirst), and the one exit a test would use for a
// country (nopayTestExitFor). Country codes compare without regard to case; an exit in the
// country itself comes before every other, an exit of unknown place after every other.
//
//   std::vector<NopayQuizExit> ordered = nopayQuizOrder(answers, measure);

#include <optional>
#include <string_view>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_measure.h"

namespace korvel::app {

// How far an exit lies from `country`: -1 in the country itself, else the distance in km,
// else (no centre for either, or the exit has no country) the largest finite double.
double nopayExitDistanceKey(std::string_view country, const NopayQuizExit& exit);

// The measure's exits in quiz order: purpose speed by time; purpose country with a code by
// distance from it, then time; otherwise by time, with exits open from Russia first when the
// home country is RU. Ties keep the measure's order.
std::vector<NopayQuizExit> nopayQuizOrder(const NopayQuizAnswers& answers, const NopayQuizMeasure& measure);

// The exits by distance from `country`, nearest first; equal distances keep the given order.
std::vector<NopayQuizExit> nopayNearestFirst(std::string_view country, const std::vector<NopayQuizExit>& exits);

// The exit the test would use for `country`: the first one in it; else the nearest one of
// known place (then the faster, then the earlier); else the fastest (then the earlier); none
// without exits.
std::optional<NopayQuizExit> nopayTestExitFor(std::string_view country, const std::vector<NopayQuizExit>& exits);

}  // namespace korvel::app
