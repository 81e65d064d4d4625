/*
 * Sends a link down a fixed chain of features and keeps the shared-service invitation token. Most
 * matches return at once, while the purchase and promo steps let the link go on to later ones. The
 * coroutines in the unnamed namespace wait for started steps and turn their exceptions into log
 * lines or a plain answer, so the routing result still arrives. The launch link and later links
 * both pass through _handleUri, and the listener is set only after the launch link is done. The
 * token lives in the preferences and in pendingInvite; storing and removing touch the preferences
 * first.
 */
#include "app/services/links/share_links.h"

#include <exception>
#include <vector>

#include "app/services/business/business_links.h"
#include "app/services/account/device_links.h"
#include "app/services/checkout/free_vpn_links.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/purchase_links.h"
#include "app/services/gifts/gift_links.h"
#include "app/services/links/letter_click_links.h"
#include "app/services/links/link_parts.h"
#include "app/services/links/referral_links.h"
#include "app/services/outside_servers/external_server_links.h"
#include "app/services/preferences/preferences.h"
#include "app/services/preferences/stored_text.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr std::string_view kTag = "links";
constexpr std::string_view kSharePrefix = "share_token=";

// Plain ASCII ranges, so the locale plays no part and bytes of multi-byte characters are refused.
bool isTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Waits for the work a routing started; its failures are its own.
Task<bool> settled(Future<void> started, bool taken) {
  try {
    co_await started;
  } catch (...) {
    log::debug(kTag, "link step failed: " + toolkit::async::describe(std::current_exception()));
  }
  // The caller's value comes back even after a failure: the link belonged to this step whether or
  // not its work succeeded.
  co_return taken;
}

Task<bool> settledBool(Future<bool> started) {
  try {
    const bool taken = co_await started;
    co_return taken;
  } catch (...) {
    log::debug(kTag, "link step failed: " + toolkit::async::describe(std::current_exception()));
    // Unlike settled, the answer comes from the step itself, so a failed step counts as not taken.
    co_return false;
  }
}

// A device link first; only a text that is none a referral code.
Task<bool> deviceOrReferral(std::string text, std::string source) {
  // The text is copied here because the referral step still needs it when the device step answers
  // false.
  Future<bool> device = DeviceLinks::instance().consider(text);
  if (co_await device) co_return true;
  Future<bool> referral = ReferralLinks::instance().consider(std::move(text), std::move(source));
  const bool taken = co_await referral;
  co_return taken;
}

// The promo step and the step that ended the routing, both started already.
Task<bool> bothSettled(Future<void> promo, Future<bool> last) {
  // The false is only a filler: a promo code alone doesn't make a link taken, and the answer below
  // comes from the last step.
  Task<bool> promoDone = settled(std::move(promo), false);
  co_await promoDone;
  Task<bool> lastDone = settledBool(std::move(last));
  const bool taken = co_await lastDone;
  co_return taken;
}

Task<> storeToken(ShareLinks* links, std::string token) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> stored = prefs->setString(std::string(ShareLinks::kPendingInviteKey), token);
    co_await stored;
  } catch (...) {
    log::warning(kTag, "ShareLinks: could not persist token: " + toolkit::async::describe(std::current_exception()));
  }
  // Announced after the write, so a listener that reads pendingToken() at once finds the stored
  // token. A failed write still gets here, and the invitation then lasts only as long as this
  // process.
  links->pendingInvite.setValue(std::move(token));
}

Task<> removeToken(ShareLinks* links) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> removed = prefs->remove(std::string(ShareLinks::kPendingInviteKey));
    co_await removed;
  } catch (...) {
    // The notifier still goes back to none; a token left stored opens again next start.
  }
  // Set only when a token is announced, so clearing twice causes no second change.
  if (links->pendingInvite.value()) links->pendingInvite.setValue(std::nullopt);
}

Task<> startTask(ShareLinks* links, std::shared_ptr<plugins::AppLinks> source) {
  // A failure to read or route the launch link ends inside this try, so the listener below is
  // still installed.
  try {
    Future<std::optional<std::string>> reading = source->initialLink();
    const std::optional<std::string> launch = co_await reading;
    Future<bool> handling = links->_handleUri(launch);
    co_await handling;
  } catch (...) {
    log::warning(kTag, "ShareLinks: initial link unavailable: " + toolkit::async::describe(std::current_exception()));
  }
  // Nobody waits for later links, so their futures are dropped; the catch covers only what
  // _handleUri throws before it returns one. The raw pointer stays valid because the instance is
  // never freed.
  source->setLinkListener([links](const std::string& link) {
    try {
      links->_handleUri(link).ignore();
    } catch (...) {
      log::warning(kTag, "ShareLinks: link stream error: " + toolkit::async::describe(std::current_exception()));
    }
  });
}

}  // namespace

ShareLinks& ShareLinks::instance() {
  static auto* links = new ShareLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

Future<void> ShareLinks::start() {
  if (_started.valid()) return _started;
  std::shared_ptr<plugins::AppLinks> source = _appLinks ? _appLinks() : nullptr;
  // A start without a source also counts as started: it leaves a finished future, and later calls
  // return that one until reset().
  _started = source ? startTask(this, std::move(source)).future() : toolkit::async::makeReadyFuture();
  return _started;
}

Future<bool> ShareLinks::_handleUri(std::optional<std::string> link, std::string entrySource) {
  // A link of exactly 4096 bytes still passes. Only the size is logged, since the link itself may
  // carry a token.
  if (link && link->size() > kMaxLinkBytes) {
    log::warning(kTag, "ShareLinks: link dropped, " + std::to_string(link->size()) + " bytes");
    return toolkit::async::makeReadyFuture(false);
  }
  // The callback below may run after this call has returned; it holds the pointer to the
  // never-freed instance.
  ShareLinks* links = this;
  // 1. Click-tracking links resolve in the background; the target is routed again.
  if (LetterClickLinks::consider(link, [links](std::string target) { links->_handleUri(std::move(target), "letter").ignore(); })) {
    return toolkit::async::makeReadyFuture(true);
  }
  // 2. The free tier.
  if (FreeVpnLinks::consider(link)) return toolkit::async::makeReadyFuture(true);
  // 3. A purchase link also goes on: it may carry a promo code or an invitation.
  const bool purchase = PurchaseLinks::consider(link, entrySource);
  // The steps above accept a missing link; those below dereference it, so this check must stay
  // between them.
  if (!link) return toolkit::async::makeReadyFuture(purchase);
  // A company invitation waits for the invitation screen, and goes nowhere else.
  if (BusinessLinks::tokenFromUri(*link)) {
    Future<bool> taken = BusinessLinks::instance().consider(*link);
    return settledBool(std::move(taken)).future();
  }
  // 4. An outside server's connect link waits for the import page.
  if (ExternalServerLinks::payloadFromText(link)) {
    Future<bool> taken = ExternalServerLinks::instance().consider(*link);
    return settledBool(std::move(taken)).future();
  }
  // 5. A gift code waits for the redeem page, even when the link also carries a promo.
  if (GiftLinks::codeFromText(*link)) {
    Future<bool> taken = GiftLinks::instance().consider(*link);
    return settledBool(std::move(taken)).future();
  }
  // 6. A promo code waits for the next purchase screen, whoever takes the link.
  Future<void> promo = PromoLinks::consider(*link).future();
  // 7. A shared-service invitation waits for the accept-share page.
  if (std::optional<std::string> token = tokenFromText(*link)) {
    // Answers true even if storing fails, because setPendingToken still announces the token.
    Future<bool> stored = settled(setPendingToken(std::move(*token)), true).future();
    return bothSettled(std::move(promo), std::move(stored)).future();
  }
  // 8. A device link, else a referral code.
  const std::optional<text::Url> url = linkUrl(text::trim(*link));
  const bool web = url && (url->schemeLower() == "https" || url->schemeLower() == "http");
  _lastConsideration = deviceOrReferral(*link, web ? "universal_link" : "link").future();
  // A purchase link stays taken even when it holds no device or referral code: false || true gives
  // true. _lastConsideration itself keeps the answer without the purchase part.
  Future<bool> considered = _lastConsideration.then([purchase](const bool& taken) { return taken || purchase; });
  return bothSettled(std::move(promo), std::move(considered)).future();
}

Future<void> ShareLinks::startupCompletion() { return _started.valid() ? _started : start(); }

std::optional<std::string> ShareLinks::tokenFromText(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = text::trim(*text);
  if (trimmed.empty() || trimmed.size() > kMaxTextLength) return std::nullopt;
  if (std::optional<text::Url> url = linkUrl(trimmed)) {
    const bool appScheme = url->schemeLower() == kAppScheme;
    // A URL on a foreign host ends here and is never tried as a bare token.
    if (!appScheme && !isOwnWebLink(*url)) return std::nullopt;
    const std::vector<std::string> parts = pathSegments(url->path());
    if (appScheme && url->hostLower() == "s" && parts.size() == 1) return _validToken(parts[0]);
    if (parts.size() == 2 && parts[0] == "s") return _validToken(parts[1]);
    const std::map<std::string, std::string> query = queryMap(url->query());
    const auto it = query.find("share_token");
    if (it == query.end()) return std::nullopt;
    return _validToken(it->second);
  }
  std::string_view bare = trimmed;
  if (bare.starts_with(kSharePrefix)) bare.remove_prefix(kSharePrefix.size());
  return _validToken(bare);
}

std::optional<std::string> ShareLinks::_validToken(std::string_view text) {
  const std::string_view token = text::trim(text);
  // The length is measured after trimming: 31 characters fail, 32 and 64 pass, 65 fail.
  if (token.size() < 32 || token.size() > 64) return std::nullopt;
  for (const char c : token) {
    if (!isTokenCharacter(c)) return std::nullopt;
  }
  return std::string(token);
}

Future<void> ShareLinks::setPendingToken(std::string token) { return storeToken(this, std::move(token)).future(); }

Future<std::optional<std::string>> ShareLinks::pendingToken() {
  // The stored text is checked again on reading, so a damaged or foreign value reads as none and
  // never reaches a screen.
  return storedText(std::string(kPendingInviteKey)).future().then([](const std::optional<std::string>& token) {
    return token ? _validToken(*token) : std::nullopt;
  });
}

Future<void> ShareLinks::clearPendingToken() { return removeToken(this).future(); }

void ShareLinks::reset() {
  // An empty future is not valid(), which lets start() run again. The stored token stays in the
  // preferences; only clearPendingToken() removes it.
  _started = {};
  _lastConsideration = {};
  _appLinks = nullptr;
  pendingInvite.setValue(std::nullopt);
}

}  // namespace korvel::app
