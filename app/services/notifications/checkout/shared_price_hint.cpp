/*
 * Scans a catalogue for the cheapest quote that counts and keeps it in one process-wide value,
 * which the price lookup and the button label read later. Each scan replaces that value whole and
 * stamps it with the current account revision. A reader compares the stamp with the revision of
 * the moment, so a raised revision hides the price without anything being erased.
 */
#include "app/services/notifications/checkout/shared_price_hint.h"

#include <charconv>

#include "app/services/api/my_api.h"
#include "app/services/store/per_month_price.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

namespace {

struct Hint {
  std::optional<double> price;
  std::optional<std::string> currency;
  int accountRevision = 0;
};

Hint& hint() {
  static Hint remembered;
  return remembered;
}

std::optional<double> numberOf(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  double value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // from_chars stops at the first character it can't read, so the end check turns away text such
  // as "3.99 EUR"; empty text gives none.
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || trimmed.empty()) return std::nullopt;
  return value;
}

}  // namespace

void SharedPriceHint::remember(const std::vector<VpnCountry>& countries) {
  std::optional<double> lowest;
  std::optional<std::string> currency;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      for (const Pricing& pricing : package.pricing) {
        if (text::asciiLower(pricing.period) != "month" || pricing.term != "1") continue;
        if (!pricing.sharedVpn || !pricing.sharedVpn->available) continue;
        const std::optional<double> value = numberOf(pricing.sharedVpn->price);
        if (!value || !(*value > 0)) continue;
        const std::string code = text::asciiUpper(text::trim(pricing.sharedVpn->currency));
        if (code.empty()) continue;
        // Prices are compared only within one currency: after 4.99 EUR, a 2.00 USD quote is
        // skipped, though it is the smaller number.
        if (!currency) currency = code;
        if (code != *currency) continue;
        if (!lowest || *value < *lowest) lowest = *value;
      }
    }
  }
  // Written even when nothing counted, so an empty catalogue wipes the earlier price.
  hint() = Hint{.price = lowest, .currency = lowest ? currency : std::nullopt,
                .accountRevision = MyAPI::accountRevision().value()};
}

std::optional<std::string> SharedPriceHint::price() {
  const Hint& h = hint();
  if (h.accountRevision != MyAPI::accountRevision().value() || !h.price || !h.currency) return std::nullopt;
  if (*h.currency == "USD") return std::nullopt;
  return formatPerMonthFallback(*h.currency, *h.price);
}

std::string noticeButtonLabel(std::string_view labelKey) {
  if (labelKey == "notice_action_shared") {
    if (const std::optional<std::string> price = SharedPriceHint::price()) {
      return toolkit::l10n::formatMessage(MyAPI::tr("notice_action_shared_price"), {{"price", *price}});
    }
  }
  return MyAPI::tr(labelKey);
}

}  // namespace korvel::app
