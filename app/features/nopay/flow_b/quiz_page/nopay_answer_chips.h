#pragma once

// nopayAnswerChips: the quiz answers worth showing, one text each, in this order: the
// purpose (the wanted country's address, speed, or foreign sites), the entry at home, the
// direct sites, the networks. The result step and the ended page show them as chips.
//
//   nopayAnswerChips(texts, kNopayInitialQuizAnswers, "Russia", "Russia")   // {"Foreign sites"}

#include <string>
#include <vector>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::vector<std::string> nopayAnswerChips(const toolkit::l10n::Localizations& texts, const NopayQuizAnswers& answers,
                                          const std::string& directCountryName, const std::string& entryCountryName);

}  // namespace korvel::app
