/*
 * Turns quiz answers and the picker's measurements into a recommendation, then into the picker's
 * plan for the confirmed mode. nopayPlanB5 orders the exits once and stores the result; pickPlan
 * asks exitCountryFor for a target and re-sorts the stored exits around it. The wanted country is
 * read from the stored plan, but the direct choice and the quiz JSON come from the answers given
 * to pickPlan, so a changed country needs a new plan first.
 */
#include "app/features/nopay/flow_b/quiz/nopay_b5_plan.h"

#include "app/features/nopay/flow_b/quiz/nopay_exit_order.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

std::optional<bool> localDirectOf(NopayQuizDirect direct) {
  switch (direct) {
    case NopayQuizDirect::yes: return true;
    case NopayQuizDirect::no: return false;
    case NopayQuizDirect::skipped: return std::nullopt;
  }
  return std::nullopt;
}

bool hasText(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

NopayB5Plan nopayPlanB5(const NopayQuizAnswers& answers, const NopayQuizMeasure& measure) {
  NopayB5Plan plan;
  plan.exits = nopayQuizOrder(answers, measure);
  if (!plan.exits.empty()) plan.exit = plan.exits.front();
  plan.pairOk = measure.pairAvailable && measure.entryCount > 0;
  plan.pairOnly = plan.pairOk && !plan.exit;

  const bool wantsCountry = answers.purpose == NopayQuizPurpose::country;
  // An empty wanted code names no country, so nothing can be missing for it.
  if (wantsCountry && hasText(answers.countryWanted) && plan.exit &&
      !text::equalsIgnoringAsciiCase(plan.exit->country, *answers.countryWanted)) {
    // Checking the first exit is enough: nopayQuizOrder puts exits in the wanted country first, so
    // if the first lies elsewhere, none lies there. With DE wanted and only NL and FR measured,
    // this stores the name given for DE.
    plan.wantedMissing = answers.countryWantedName.empty() ? *answers.countryWanted : answers.countryWantedName;
  }

  plan.cids.reserve(plan.exits.size());
  for (const NopayQuizExit& exit : plan.exits) plan.cids.push_back(exit.cid);
  if (plan.pairOk) {
    plan.pairExitCountry = measure.pairExitCountry;
    plan.pairExitCountryName = measure.pairExitCountryName;
  }
  // Answers can still hold a code after the purpose has changed, since copyWith cannot clear it;
  // copying it only here keeps an old code from steering exitCountryFor.
  if (wantsCountry) {
    plan.countryWanted = answers.countryWanted;
    plan.countryWantedName = answers.countryWantedName;
  }
  return plan;
}

std::optional<std::string> NopayB5Plan::exitCountryFor(bool pair, bool skipped) const {
  if (pair) {
    if (pairExitCountry.empty()) return std::nullopt;
    return text::asciiUpper(pairExitCountry);
  }
  if (hasText(countryWanted)) return text::asciiUpper(*countryWanted);
  if (!skipped && exit && !exit->country.empty()) return text::asciiUpper(exit->country);
  return std::nullopt;
}

NopayPickPlan NopayB5Plan::pickPlan(const NopayQuizAnswers& answers, bool pair, bool skipped) const {
  NopayPickPlan out;
  const std::optional<std::string> aim = exitCountryFor(pair, skipped);
  if (!aim) {
    out.cidOrder = cids;
  } else {
    // The sort is stable, so exits with equal keys keep their quiz order: NL5, FR8, NL9 aimed at
    // NL become NL5, NL9, FR8.
    for (const NopayQuizExit& exit : nopayNearestFirst(*aim, exits)) out.cidOrder.push_back(exit.cid);
  }
  out.pairFirst = pair;
  out.quiz = answers.toJson();
  out.localDirect = localDirectOf(answers.direct);
  out.wantedCountry = aim;
  // These branches must follow the precedence in exitCountryFor, or the name shown would belong to
  // another country than the one aimed at.
  if (aim) {
    if (pair) {
      out.display = pairExitCountryName;
    } else if (hasText(countryWanted)) {
      out.display = countryWantedName;
    } else if (exit) {
      out.display = exit->countryName;
    }
  }
  return out;
}

NopayPickPlan nopaySkipPlan(const NopayQuizAnswers& answers, const std::optional<NopayQuizMeasure>& measure) {
  const NopayB5Plan plan = nopayPlanB5(answers, measure.value_or(kNopayEmptyQuizMeasure));
  return plan.pickPlan(answers, /*pair=*/false, /*skipped=*/true);
}

}  // namespace korvel::app
