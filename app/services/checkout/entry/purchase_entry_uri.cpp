/*
 * Turns a link into a purchase entry, or into nothing when it is no purchase link. The text is
 * checked for size and UTF-8 and parsed, then scheme, host and the last path parts choose between
 * order(), renewal() and the bare account page. Those read the same list of query fields through
 * value() and firstOf(). An optional field with a bad value is left unset and the link still
 * counts, while a page that needs an id refuses the link when the id is bad.
 */
#include "app/services/checkout/purchase_entry_uri.h"

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/upsell_alt.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The first field of that name wins. A key that is present but blank gives "" and not nullopt,
// which is how "term_months=" keeps "period" from being read.
std::optional<std::string> value(const Fields& fields, std::string_view key) {
  for (const auto& [name, text] : fields) {
    if (name == key) return std::string(text::trim(text));
  }
  return std::nullopt;
}

// The value of the first key present, else of the second; missing: "".
std::string firstOf(const Fields& fields, std::string_view first, std::string_view second = {}) {
  if (std::optional<std::string> v = value(fields, first)) return *v;
  if (!second.empty()) {
    if (std::optional<std::string> v = value(fields, second)) return *v;
  }
  return {};
}

// Matched as text, so nothing can overflow: 1 to 19 digits without a leading zero. "0", "007" and
// "12a" fail.
bool isPositiveId(const std::string& text) {
  static const std::regex kId("^[1-9][0-9]{0,18}$");
  return std::regex_match(text, kId);
}

bool isInvoiceId(const std::string& text) {
  static const std::regex kInvoice("^[A-Za-z0-9_-]{1,64}$");
  return std::regex_match(text, kInvoice);
}

// The 64-bit value is compared before the cast, so the narrowing only meets 1, 3, 6 or 12. "3m"
// and a blank text give no term.
std::optional<int> termOf(const Fields& fields) {
  const std::optional<std::int64_t> term = text::integerText(firstOf(fields, "term_months", "period"));
  if (!term || (*term != 1 && *term != 3 && *term != 6 && *term != 12)) return std::nullopt;
  return static_cast<int>(*term);
}

// The first present of "promo" and "code", in normal form: a "promo" that is present but not a
// valid code gives none, whatever "code" says.
std::optional<std::string> promoOf(const Fields& fields) { return PromoLinks::normalize(firstOf(fields, "promo", "code")); }

PurchaseEntry renewal(const Fields& fields) {
  PurchaseEntry entry;
  // The first key present decides, valid or not, as the break also runs after a bad id:
  // "service_id=abc&service=7" renews without a service.
  for (std::string_view key : {"service_id", "service", "renew_service"}) {
    if (std::optional<std::string> v = value(fields, key)) {
      if (isPositiveId(*v)) entry.service = *v;
      break;
    }
  }
  entry.term = termOf(fields);
  entry.promo = promoOf(fields);
  entry.renew = true;
  return entry;
}

PurchaseEntry order(const Fields& fields, const std::optional<text::Url>& link) {
  const std::string tier = text::asciiLower(firstOf(fields, "vpn_tier", "plan"));
  const std::string trial = text::asciiLower(firstOf(fields, "trial"));
  // Not lower-cased, unlike the trial value: "TRUE" asks for a trial but does not ask for the free
  // tier.
  const std::string freeActivate = firstOf(fields, "free_activate");
  const bool trialWish = trial == "1" || trial == "true" || trial == "yes";
  const bool freeWish = tier == "free" || freeActivate == "1" || freeActivate == "true";
  PurchaseEntry entry;
  // The free wish goes before the tier, so "plan=shared&free_activate=1" opens the free tab. A
  // missing or unknown tier falls to personal.
  entry.tab = freeWish ? PurchaseTab::free : tier == "shared" ? PurchaseTab::shared : PurchaseTab::personal;
  entry.trial = trialWish && entry.tab != PurchaseTab::free;
  entry.term = termOf(fields);
  entry.promo = promoOf(fields);
  // Priority follows this list and not the order in the link: "order_id=42&invoice_id=9" resumes
  // 9.
  for (std::string_view key : {"invoice_id", "order_id", "pending_order_id", "resume_invoice"}) {
    if (std::optional<std::string> v = value(fields, key)) {
      if (isInvoiceId(*v)) entry.invoice = *v;
      break;
    }
  }
  entry.checkUnpaid = true;
  entry.freeRoute = entry.tab == PurchaseTab::shared && upsellAltOf(link).has_value();
  return entry;
}

}  // namespace

std::optional<PurchaseEntry> purchaseEntryFromUri(std::optional<std::string_view> link) {
  // The size is compared first, so an over-long text is turned away before it is scanned or
  // parsed.
  if (!link || link->size() > kMaxPurchaseLinkBytes || !text::isValidUtf8(*link)) return std::nullopt;
  const std::optional<text::Url> url = text::Url::parse(*link);
  if (!url) return std::nullopt;
  const Fields fields = url->query() ? text::queryFields(*url->query()) : Fields{};
  if (url->schemeLower() == "korvelvpn") {
    if (url->hostLower() != "buy" && url->hostLower() != "order") return std::nullopt;
    return order(fields, url);
  }
  if (url->schemeLower() != "https" || url->userInfo() || !SiteEndpoint::isOwnedWebsiteHost(url->hostLower())) {
    return std::nullopt;
  }
  std::vector<std::string_view> parts;
  // Empty parts are dropped, so a trailing slash makes no difference to the page matched.
  for (std::string_view part : text::split(url->path(), '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  const std::size_t n = parts.size();
  // One two-character part may stand in front as the language: "/de/account-page" matches, while
  // "/deu/account-page" falls through to the check below and is refused.
  if (n >= 1 && parts.back() == "account-page" && (n == 1 || (n == 2 && parts[0].size() == 2))) {
    const std::string invoice = firstOf(fields, "resume_invoice");
    // Stricter than the invoice check in order(): digits only, so "inv_7-A" is refused here.
    if (!isPositiveId(invoice)) return std::nullopt;
    PurchaseEntry entry;
    entry.invoice = invoice;
    entry.checkUnpaid = true;
    return entry;
  }
  // The n < 2 test must come first, since n - 2 is unsigned and would wrap. Only the last two
  // parts count, so "/a/b/account-page/order" matches too.
  if (n < 2 || parts[n - 2] != "account-page") return std::nullopt;
  const std::string_view last = parts.back();
  if (last == "active-services") {
    // Presence alone refuses the link, even a bare "change_ip" without a value.
    if (value(fields, "change_ip")) return std::nullopt;
    return renewal(fields);
  }
  if (last == "subscriptions") {
    // This page needs a valid id, whereas active-services also gives a renewal that names no
    // service.
    if (!isPositiveId(firstOf(fields, "renew_service"))) return std::nullopt;
    return renewal(fields);
  }
  if (last == "order") return order(fields, url);
  return std::nullopt;
}

}  // namespace korvel::app
