/*
 * Turns an incoming text into at most one promo code and keeps it in the preferences until it is
 * replaced or cleared. A text goes from consider to fromText, which checks size, encoding, scheme
 * and host, then to fromLink, which picks the query field, and to normalize, which decides on the
 * form. save and pending run normalize again, so a malformed code is neither written nor handed
 * out. The one preference key is the state these calls share, and a newer code overwrites the
 * older one.
 */
#include "app/services/checkout/promo/pending_promo.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/services/preferences/preferences.h"
#include "app/services/preferences/stored_text.h"
#include "app/services/site/site_endpoint.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

constexpr std::size_t kMinCodeChars = 3;
constexpr std::size_t kMaxCodeChars = 64;
constexpr std::string_view kBarePrefix = "promo=";
constexpr std::string_view kOrderPathEnd = "/account-page/order";

bool isCodeStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isCodeChar(char c) { return isCodeStart(c) || c == '_' || c == '-'; }

// The first value of the query field; none when the link has no such field.
std::optional<std::string> queryValue(const text::Url& link, std::string_view name) {
  if (!link.query()) return std::nullopt;
  for (auto& [field, value] : text::queryFields(*link.query())) {
    if (field == name) return value;
  }
  return std::nullopt;
}

// The product's main web origin, which completes a bare "promo=" text.
std::string mainWebOrigin() {
  std::vector<std::string> origins = SiteEndpoint::builtInOrigins();
  return origins.empty() ? std::string() : origins.front();
}

// Turns a failed load into a null pointer, so save and clear need only a null check and no handler
// around this step.
toolkit::async::Task<std::shared_ptr<Preferences>> preferences() {
  try {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    co_return co_await loading;
  } catch (...) {
    co_return nullptr;
  }
}

}  // namespace

std::optional<std::string> PromoLinks::normalize(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string code = text::asciiUpper(text::trim(*text));
  // The length test comes first because front() must not be called on an empty string. Lengths 3
  // and 64 still pass.
  if (code.size() < kMinCodeChars || code.size() > kMaxCodeChars || !isCodeStart(code.front())) return std::nullopt;
  for (char c : code) {
    if (!isCodeChar(c)) return std::nullopt;
  }
  return code;
}

std::optional<std::string> PromoLinks::fromLink(const text::Url& link, bool codeToo) {
  if (std::optional<std::string> promo = queryValue(link, "promo")) {
    // An unusable "promo" does not end the search: with codeToo, "promo=x&code=spring20" still
    // gives SPRING20.
    if (std::optional<std::string> code = normalize(*promo)) return code;
  }
  if (!codeToo) return std::nullopt;
  std::optional<std::string> code = queryValue(link, "code");
  return code ? normalize(*code) : std::nullopt;
}

std::optional<std::string> PromoLinks::fromText(std::optional<std::string_view> text) {
  if (!text || text->size() > kMaxPromoLinkBytes || !text::isValidUtf8(*text)) return std::nullopt;
  std::string link(text::trim(*text));
  // Completing the text to a full link lets it pass through the same host check as any other. The
  // prefix is compared case-sensitively, after trimming.
  if (link.starts_with(kBarePrefix)) link = mainWebOrigin() + "/?" + link;
  std::optional<text::Url> url = text::Url::parse(link);
  if (!url) return std::nullopt;
  const bool web = url->schemeLower() == "https" && SiteEndpoint::isOwnedWebsiteHost(url->host());
  const bool app = url->schemeLower() == "korvelvpn" && (url->hostLower() == "order" || url->hostLower() == "buy");
  if (!web && !app) return std::nullopt;
  // App links may carry the code in "code" on any path; web links only on the order path, so an
  // unrelated "code" field elsewhere on the site is not taken for a promo.
  return fromLink(*url, app || url->path().ends_with(kOrderPathEnd));
}

toolkit::async::Task<void> PromoLinks::consider(std::optional<std::string> text) {
  std::optional<std::string> code = fromText(text);
  if (!code) co_return;
  toolkit::async::Task<void> saving = save(std::move(*code));
  co_await saving;
}

// Takes the code by value, so the coroutine owns it however long the caller's string lives.
toolkit::async::Task<void> PromoLinks::save(std::string code) {
  std::optional<std::string> normal = normalize(code);
  if (!normal) co_return;
  toolkit::async::Task<std::shared_ptr<Preferences>> reading = preferences();
  std::shared_ptr<Preferences> prefs = co_await reading;
  if (!prefs) co_return;
  try {
    toolkit::async::Future<bool> writing = prefs->setString(kPendingPromoPreference, std::move(*normal));
    co_await writing;
  } catch (...) {
    log::debug("CHECKOUT", "pending promo code not stored");
  }
}

toolkit::async::Task<std::optional<std::string>> PromoLinks::pending() {
  toolkit::async::Task<std::optional<std::string>> reading = storedText(kPendingPromoPreference);
  // Reading leaves the stored code in place; it goes away only through clear or a later save.
  const std::optional<std::string> stored = co_await reading;
  // What another version of the app or a hand-edited file left is read in normal form.
  co_return normalize(stored);
}

toolkit::async::Task<void> PromoLinks::clear() {
  toolkit::async::Task<std::shared_ptr<Preferences>> reading = preferences();
  std::shared_ptr<Preferences> prefs = co_await reading;
  if (!prefs) co_return;
  try {
    toolkit::async::Future<bool> removing = prefs->remove(kPendingPromoPreference);
    co_await removing;
  } catch (...) {
    log::debug("CHECKOUT", "pending promo code not cleared");
  }
}

}  // namespace korvel::app
