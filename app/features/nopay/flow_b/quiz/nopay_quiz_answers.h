#pragma once

// NopayQuizAnswers: what the user answered in flow B's quiz, as one immutable value. The
// answers change only by making a new value (copyWith, nopaySkippedAnswers); they travel to
// the backend as the "quiz" object of the connect requests (toJson).
//
//   NopayQuizAnswers a = kNopayInitialQuizAnswers.copyWith(
//       {.purpose = NopayQuizPurpose::country, .countryWanted = "de", .countryWantedName = "Germany"});
//   a.purposeWire();   // "country:de"

#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_quiz_words.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayQuizAnswers {
  // The fields copyWith may replace; a field left out (none) keeps its old value, so no field
  // can be cleared to none through it.
  struct Changes {
    std::optional<NopayQuizPurpose> purpose;
    std::optional<std::string> countryWanted;
    std::optional<std::string> countryWantedName;
    std::optional<NopayQuizDirect> direct;
    std::optional<NopayQuizNet> net;
    std::optional<NopayQuizEntry> entry;
    std::optional<int> skippedAt;
  };

  std::optional<NopayQuizPurpose> purpose;
  // Code of the country asked for, as the chooser gave it (purpose country).
  std::optional<std::string> countryWanted;
  std::string countryWantedName;
  NopayQuizDirect direct = NopayQuizDirect::skipped;
  NopayQuizNet net = NopayQuizNet::skipped;
  NopayQuizEntry entry = NopayQuizEntry::notAsked;
  // The step at which the quiz was skipped; 0 when it never opened.
  std::optional<int> skippedAt;

  NopayQuizAnswers copyWith(const Changes& changes) const;

  // "country:<code as stored>" for purpose country with a code, "speed", else "foreign_any".
  std::string purposeWire() const;

  // Always the six keys purpose, country_wanted, ru_direct, net, entry, skipped_at, in that
  // order; absent values are null.
  json::Json toJson() const;

  bool operator==(const NopayQuizAnswers&) const = default;
};

// The answers before any question: no purpose, nothing wanted, everything else skipped or
// not asked.
inline const NopayQuizAnswers kNopayInitialQuizAnswers{};

// The answers of a quiz skipped at `step`: skippedAt becomes step, and an entry question that
// applies but was not asked yet counts as skipped. Nothing else changes.
NopayQuizAnswers nopaySkippedAnswers(const NopayQuizAnswers& answers, int step, bool entryQuestionApplies);

}  // namespace korvel::app
