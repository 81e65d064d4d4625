/*
 * Compares the entry and home country codes; the emptiness test keeps two absent codes from
 * matching.
 */
#include "app/features/nopay/flow_b/quiz/nopay_quiz_started.h"

#include "lib/text/ascii_case.h"

namespace korvel::app {

bool NopayQuizStarted::entryHome() const {
  return !entryCountry.empty() && text::equalsIgnoringAsciiCase(entryCountry, homeCountry);
}

}  // namespace korvel::app
