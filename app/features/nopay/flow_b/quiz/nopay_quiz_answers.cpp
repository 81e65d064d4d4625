/*
 * Makes changed copies of the quiz answers and writes them as JSON for the backend. copyWith and
 * nopaySkippedAnswers alter a copy and leave the source value as it was, while toJson relies on
 * purposeWire for the combined purpose text.
 */
#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"

namespace korvel::app {

NopayQuizAnswers NopayQuizAnswers::copyWith(const Changes& changes) const {
  NopayQuizAnswers out = *this;
  if (changes.purpose) out.purpose = changes.purpose;
  if (changes.countryWanted) out.countryWanted = changes.countryWanted;
  if (changes.countryWantedName) out.countryWantedName = *changes.countryWantedName;
  if (changes.direct) out.direct = *changes.direct;
  if (changes.net) out.net = *changes.net;
  if (changes.entry) out.entry = *changes.entry;
  if (changes.skippedAt) out.skippedAt = changes.skippedAt;
  return out;
}

std::string NopayQuizAnswers::purposeWire() const {
  if (purpose == NopayQuizPurpose::country && countryWanted) return "country:" + *countryWanted;
  if (purpose == NopayQuizPurpose::speed) return std::string(wireName(NopayQuizPurpose::speed));
  // No purpose at all, and purpose country without a code, both end here.
  return std::string(wireName(NopayQuizPurpose::foreignAny));
}

json::Json NopayQuizAnswers::toJson() const {
  json::Json out = json::Json::object();
  out["purpose"] = purposeWire();
  // A code kept from an earlier choice is sent as null once the purpose is no longer country.
  out["country_wanted"] =
      purpose == NopayQuizPurpose::country && countryWanted ? json::Json(*countryWanted) : json::Json(nullptr);
  out["ru_direct"] = std::string(wireName(direct));
  out["net"] = std::string(wireName(net));
  out["entry"] = std::string(wireName(entry));
  // Step 2 becomes "q2", and a quiz that never opened, step 0, becomes "q0".
  out["skipped_at"] = skippedAt ? json::Json("q" + std::to_string(*skippedAt)) : json::Json(nullptr);
  return out;
}

NopayQuizAnswers nopaySkippedAnswers(const NopayQuizAnswers& answers, int step, bool entryQuestionApplies) {
  NopayQuizAnswers out = answers;
  out.skippedAt = step;
  // An entry answer already given is kept.
  if (entryQuestionApplies && out.entry == NopayQuizEntry::notAsked) out.entry = NopayQuizEntry::skipped;
  return out;
}

}  // namespace korvel::app
