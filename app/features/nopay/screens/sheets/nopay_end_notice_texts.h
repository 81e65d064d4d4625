#pragma once

// The texts of the local notices about the test drive's end: the one-minute warning and the
// end itself, which either offers the sign-in bonus (extendable) or the keep price.
//
//   NopayEndNoticeTexts t = nopayEndNoticeTexts(texts, /*extendable=*/false, priceLine);
//   // t.endBody: the price line, else "notify_end_body"; t.endKind: "end_keep"

#include <optional>
#include <string>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct NopayEndNoticeTexts {
  std::string warnTitle;
  std::string warnBody;
  std::string endTitle;
  std::string endBody;
  // "end_extend" or "end_keep": which end notice it is (not shown).
  std::string endKind;

  friend bool operator==(const NopayEndNoticeTexts&, const NopayEndNoticeTexts&) = default;
};

// `priceLine`: the keep price, shown as it is; none or empty counts as none.
NopayEndNoticeTexts nopayEndNoticeTexts(const toolkit::l10n::Localizations& texts, bool extendable,
                                        const std::optional<std::string>& priceLine);

}  // namespace korvel::app
