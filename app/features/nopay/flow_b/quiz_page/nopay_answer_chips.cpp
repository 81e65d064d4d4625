/*
 * Turns the quiz answers into short localized texts by testing them one after another and
 * appending to a list. The purpose gives exactly one chip, so the list is not empty; the entry,
 * direct and network chips appear only for answers that call for them.
 */
#include "app/features/nopay/flow_b/quiz_page/nopay_answer_chips.h"

#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {

std::vector<std::string> nopayAnswerChips(const toolkit::l10n::Localizations& texts, const NopayQuizAnswers& answers,
                                          const std::string& directCountryName, const std::string& entryCountryName) {
  std::vector<std::string> chips;
  // A wanted country without a name can't fill the address text, so it falls to the last branch
  // and shows the foreign sites chip.
  if (answers.purpose == NopayQuizPurpose::country && !answers.countryWantedName.empty()) {
    chips.push_back(npBcTr(texts, "chip_address", {{"country", answers.countryWantedName}}));
  } else if (answers.purpose == NopayQuizPurpose::speed) {
    chips.push_back(npBcTr(texts, "chip_speed"));
  } else {
    chips.push_back(npTr(texts, "check_foreign"));
  }
  if (answers.entry == NopayQuizEntry::yes && !entryCountryName.empty()) {
    chips.push_back(npBcTr(texts, "chip_entry", {{"country", entryCountryName}}));
  }
  if (answers.direct == NopayQuizDirect::yes && !directCountryName.empty()) {
    chips.push_back(npTr(texts, "check_direct", {{"country", directCountryName}}));
  }
  switch (answers.net) {
    case NopayQuizNet::mobile: chips.push_back(npBcTr(texts, "chip_mobile")); break;
    case NopayQuizNet::wifi: chips.push_back(npBcTr(texts, "chip_wifi")); break;
    case NopayQuizNet::both: chips.push_back(npBcTr(texts, "chip_both")); break;
    case NopayQuizNet::skipped: break;
  }
  return chips;
}

}  // namespace korvel::app
