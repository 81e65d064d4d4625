/*
 * Picks the title and body pairs for the warning and the end notice from one normalized price and
 * the extendable flag.
 */
#include "app/features/nopay/screens/sheets/nopay_end_notice_texts.h"

#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {

NopayEndNoticeTexts nopayEndNoticeTexts(const toolkit::l10n::Localizations& texts, bool extendable,
                                        const std::optional<std::string>& priceLine) {
  // An empty price line becomes none here, so the checks below need to test only for presence.
  const std::optional<std::string> price =
      priceLine && !priceLine->empty() ? priceLine : std::optional<std::string>();
  NopayEndNoticeTexts t;
  t.warnTitle = npTr(texts, "notify_warn_title");
  t.warnBody = price ? *price : npTr(texts, "notify_warn_body");
  // The extend notice leaves the price out even when one is given; the warning above still shows
  // it.
  if (extendable) {
    t.endTitle = npTr(texts, "notify_end_extend_title");
    t.endBody = npTr(texts, "notify_end_extend_body");
    t.endKind = "end_extend";
  } else {
    t.endTitle = npTr(texts, "notify_end_keep_title");
    t.endBody = price ? *price : npTr(texts, "notify_end_body");
    t.endKind = "end_keep";
  }
  return t;
}

}  // namespace korvel::app
