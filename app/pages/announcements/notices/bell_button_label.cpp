/*
 * Derives a button label from the announcement's link first and from its written label second. The
 * link is parsed into a purchase entry; when that succeeds the label is a translated one,
 * otherwise the written label is cleaned of its numbers.
 */
#include "app/pages/announcements/notices/bell_button_label.h"

#include <regex>

#include "app/pages/announcements/actions/buy_more_link.h"
#include "app/services/checkout/purchase_entry_uri.h"
#include "app/services/notifications/checkout/shared_price_hint.h"
#include "app/services/notifications/opening/offers/notice_offer.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A bracketed part that holds a digit, with the blanks before it.
const std::regex& bracketedNumber() {
  // Compiled once, on first use. `[^)]*` cannot run past a closing bracket, so each pair is judged
  // alone: "Plans (new) (20% off)" becomes "Plans (new)".
  static const std::regex pattern(R"(\s*\([^)]*\d[^)]*\))");
  return pattern;
}

}  // namespace

std::optional<std::string> bellButtonLabel(const Announcement& a, const toolkit::l10n::Localizations& texts) {
  const std::string label(text::trim(a.ctaLabel()));
  if (label.empty()) return std::nullopt;
  const std::optional<PurchaseEntry> entry = purchaseEntryFromUri(std::string_view(a.ctaUrl()));
  // The buy-more test stands beside the parse because such a link keeps its written label even if
  // it also parses as a purchase entry.
  if (isBuyMoreLink(a.ctaUrl()) || !entry) {
    const std::string stripped(text::trim(std::regex_replace(label, bracketedNumber(), "")));
    return stripped.empty() ? label : stripped;
  }
  // The first match decides: a link with both a renewal and a promo code is labelled as a renewal.
  if (entry->renew) return texts.tr("notice_action_renew");
  // A promo code that is present but blank does not count, and the checks below go on.
  if (entry->promo && !text::isBlank(*entry->promo)) return texts.tr("notice_action_discount");
  if (entry->trial) return texts.tr("notice_action_trial");
  if (entry->tab == PurchaseTab::free) return texts.tr("notice_action_free");
  if (entry->tab == PurchaseTab::shared) return noticeButtonLabel("notice_action_shared");
  return texts.tr("notice_action_plans");
}

bool announcementHasButton(const Announcement& a) {
  return a.hasAction() || noticeOfferForAnnouncement(a.slug()).has_value();
}

}  // namespace korvel::app
