#include "app/services/links/referral_links.h"

#include <exception>
#include <memory>
#include <regex>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/referral/referral_attach.h"
#include "app/services/links/link_parts.h"
#include "app/services/preferences/preferences.h"
#include "lib/crypto/uuid.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr std::string_view kTag = "referral";
constexpr std::string_view kDeferredSource = "deferred_match";

std::string key(std::string_view name) { return std::string(name); }

// The candidate a link or a bare text names, before its shape is checked.
std::optional<std::string> candidateOf(std::string_view trimmed) {
  if (std::optional<text::Url> url = linkUrl(trimmed)) {
    const bool appScheme = url->schemeLower() == kAppScheme;
    const bool ownWeb = isOwnWebLink(*url) && !url->userInfo();
    if (!appScheme && !ownWeb) return std::nullopt;
    const std::vector<std::string> parts = pathSegments(url->path());
    if (appScheme && url->hostLower() == "r" && parts.size() == 1) return parts[0];
    if (parts.size() == 2 && parts[0] == "r") return parts[1];
    const std::map<std::string, std::string> query = queryMap(url->query());
    if (auto it = query.find("ref_code"); it != query.end()) return it->second;
    if (auto it = query.find("ref"); it != query.end()) return it->second;
    return std::nullopt;
  }
  if (trimmed.find('=') != std::string_view::npos) {
    const std::map<std::string, std::string> query = ReferralLinks::_bareQuery(trimmed);
    if (auto it = query.find("ref_code"); it != query.end()) return it->second;
    if (auto it = query.find("ref"); it != query.end()) return it->second;
    return std::nullopt;
  }
  return std::string(trimmed);
}

// The trimmed text when it may carry a code at all.
std::optional<std::string_view> boundedText(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = text::trim(*text);
  if (trimmed.empty() || trimmed.size() > ReferralLinks::kMaxTextLength) return std::nullopt;
  return trimmed;
}

// A query member ("plan", "promo") of a text that carries a code.
std::optional<std::string> memberOf(const std::optional<std::string_view>& text, const std::string& name) {
  if (!ReferralLinks::codeFromText(text)) return std::nullopt;
  const std::string_view trimmed = *boundedText(text);
  const std::map<std::string, std::string> query =
      linkUrl(trimmed) ? queryMap(linkUrl(trimmed)->query()) : ReferralLinks::_bareQuery(trimmed);
  const auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

Task<std::shared_ptr<Preferences>> prefsOrNull() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_return prefs;
  } catch (...) {
    co_return nullptr;
  }
}

Task<> removeKeys(std::vector<std::string> keys) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    for (std::string& k : keys) {
      Future<bool> removed = prefs->remove(std::move(k));
      co_await removed;
    }
  } catch (...) {
    // Nothing to tell the caller: a key that stays is read again later.
  }
}

Task<> setFlag(std::string name, bool value) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> stored = prefs->setBool(std::move(name), value);
    co_await stored;
  } catch (...) {
  }
}

Task<bool> readFlag(std::string name) {
  std::shared_ptr<Preferences> prefs = co_await prefsOrNull();
  co_return prefs && prefs->getBool(name).value_or(false);
}

Task<> storeCode(std::string code, std::string source) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> codeStored = prefs->setString(key(ReferralLinks::kPendingCodeKey), std::move(code));
    co_await codeStored;
    Future<bool> sourceStored = prefs->setString(key(ReferralLinks::kPendingSourceKey), std::move(source));
    co_await sourceStored;
  } catch (...) {
    log::warning(kTag, "ReferralLinks: не удалось сохранить код: " + toolkit::async::describe(std::current_exception()));
  }
}

Task<> storePlan(ReferralLinks* links, std::optional<std::string> plan, std::optional<std::int64_t> percent) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> valid = InvitePlan::fromLink(plan);
    if (!valid) {
      Future<bool> removed = prefs->remove(key(ReferralLinks::kPendingPlanKey));
      co_await removed;
    } else {
      Future<bool> stored = prefs->setString(key(ReferralLinks::kPendingPlanKey), *valid);
      co_await stored;
      Future<bool> shown = prefs->remove(key(ReferralLinks::kBannerDismissedKey));
      co_await shown;
    }
    if (!valid || !percent) {
      Future<bool> removed = prefs->remove(key(ReferralLinks::kPendingPercentKey));
      co_await removed;
    } else {
      Future<bool> stored = prefs->setInt(key(ReferralLinks::kPendingPercentKey), *percent);
      co_await stored;
    }
  } catch (...) {
    log::warning(kTag, "ReferralLinks: не удалось сохранить план: " + toolkit::async::describe(std::current_exception()));
  }
  links->planRevision.setValue(links->planRevision.value() + 1);
}

Task<bool> considerText(ReferralLinks* links, std::string text, std::string source) {
  const std::optional<std::string> code = ReferralLinks::codeFromText(text);
  if (!code) co_return false;
  if (std::optional<std::string> promo = ReferralLinks::promoFromText(text)) {
    Task<> saving = PromoLinks::save(*promo);
    co_await saving;
  }
  Future<void> plan = links->setPendingPlan(ReferralLinks::planFromText(text));
  co_await plan;
  Future<void> stored = links->setPendingCode(*code, std::move(source));
  co_await stored;
  co_return true;
}

Task<std::optional<std::string>> readText(std::string name) {
  std::shared_ptr<Preferences> prefs = co_await prefsOrNull();
  if (!prefs) co_return std::nullopt;
  std::optional<std::string> value = prefs->getString(name);
  if (value && value->empty()) value.reset();
  co_return value;
}

Task<std::optional<PendingInvite>> readInvite(ReferralLinks* links) {
  Future<std::optional<std::string>> planRead = links->pendingPlan();
  const std::optional<std::string> plan = co_await planRead;
  if (!plan) co_return std::nullopt;
  Task<std::optional<std::string>> promoRead = PromoLinks::pending();
  std::optional<std::string> promo;
  try {
    promo = co_await promoRead;
  } catch (...) {
  }
  std::optional<std::int64_t> percent;
  if (std::shared_ptr<Preferences> prefs = co_await prefsOrNull()) percent = prefs->getInt(key(ReferralLinks::kPendingPercentKey));
  if (!promo) {
    percent.reset();
  } else if (!percent) {
    percent = ReferralLinks::percentFromCode(*promo);
  }
  co_return PendingInvite{.plan = *plan, .promoCode = std::move(promo), .percent = percent};
}

Task<bool> attach(ReferralLinks* links) {
  if (!MyAPI::auth()) co_return false;
  Future<bool> attachedRead = links->attachedOnce();
  if (co_await attachedRead) co_return false;
  Future<std::optional<std::string>> codeRead = links->pendingCode();
  const std::optional<std::string> code = co_await codeRead;
  if (!code || code->empty()) co_return false;
  Future<std::string> sourceRead = links->pendingSource();
  const std::string source = co_await sourceRead;
  std::optional<std::string> installId;
  if (source == kDeferredSource) {
    Future<std::optional<std::string>> idRead = links->_installId(false);
    installId = co_await idRead;
  }
  Task<DataOrFailure<ReferralAttachResult>> asking = attachReferralCode(*code, installId, source);
  const DataOrFailure<ReferralAttachResult> answer = co_await asking;
  if (!answer.isSuccess()) co_return false;
  Future<void> cleared = links->clearPendingCode();
  co_await cleared;
  Future<void> marked = links->markAttached();
  co_await marked;
  co_return *answer.data() == ReferralAttachResult::attached;
}

Task<std::optional<std::string>> installId(bool create) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::optional<std::string> id = prefs->getString(ReferralLinks::kInstallIdKey);
    if (id && !id->empty()) co_return id;
    if (!create) co_return std::nullopt;
    std::string made = crypto::uuidV4();
    Future<bool> stored = prefs->setString(key(ReferralLinks::kInstallIdKey), made);
    co_await stored;
    co_return made;
  } catch (...) {
    co_return std::nullopt;
  }
}

Task<> settle(std::shared_ptr<Preferences> prefs) {
  Future<bool> stored = prefs->setBool(key(ReferralLinks::kDeferredCheckedKey), true);
  co_await stored;
}

Task<std::optional<ReferralDeferredStatus>> askDeferred(ReferralLinks* links, Future<void> launchLinkHandled) {
  if (!links->deferredEnabled) co_return std::nullopt;
  try {
    Future<void> waited = toolkit::async::timeout(launchLinkHandled, ReferralLinks::kLaunchLinkWait);
    co_await waited;
  } catch (...) {
    // A launch link that took too long or failed does not hold the match up.
  }
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (prefs->getBool(ReferralLinks::kDeferredCheckedKey).value_or(false)) co_return std::nullopt;
    const std::optional<std::string> pending = prefs->getString(ReferralLinks::kPendingCodeKey);
    if (MyAPI::hasAccessToken() || prefs->getBool(ReferralLinks::kAttachedOnceKey).value_or(false) ||
        (pending && !pending->empty())) {
      co_await settle(prefs);
      co_return std::nullopt;
    }
    const std::int64_t attempts = prefs->getInt(ReferralLinks::kDeferredAttemptsKey).value_or(0);
    if (attempts >= ReferralLinks::kMaxDeferredAttempts) {
      co_await settle(prefs);
      co_return std::nullopt;
    }
    Future<bool> counted = prefs->setInt(key(ReferralLinks::kDeferredAttemptsKey), attempts + 1);
    co_await counted;
    Future<std::optional<std::string>> idRead = links->_installId(true);
    const std::optional<std::string> id = co_await idRead;
    if (!id) co_return std::nullopt;
    Task<DataOrFailure<ReferralDeferredMatch>> asking = matchDeferredReferral(*id, "windows");
    const DataOrFailure<ReferralDeferredMatch> answer = co_await asking;
    if (!answer.isSuccess()) co_return std::nullopt;
    co_await settle(prefs);
    const ReferralDeferredMatch& match = *answer.data();
    if (match.status != ReferralDeferredStatus::matched) co_return match.status;
    const std::optional<std::string> code = ReferralLinks::_valid(match.code);
    Future<std::optional<std::string>> pendingRead = links->pendingCode();
    // A link that arrived while the backend was asked wins.
    if (!code || (co_await pendingRead)) co_return ReferralDeferredStatus::unmatched;
    const std::optional<std::string> promo = PromoLinks::normalize(match.promoCode);
    if (promo) {
      Task<> saving = PromoLinks::save(*promo);
      co_await saving;
    }
    Future<void> plan = links->setPendingPlan(match.invitePlan, promo ? match.promoPercent : std::nullopt);
    co_await plan;
    Future<void> stored = links->setPendingCode(*code, std::string(kDeferredSource));
    co_await stored;
    co_return ReferralDeferredStatus::matched;
  } catch (...) {
    log::debug(kTag, "deferred match skipped: " + toolkit::async::describe(std::current_exception()));
    co_return std::nullopt;
  }
}

}  // namespace

ReferralLinks& ReferralLinks::instance() {
  static auto* links = new ReferralLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

std::optional<std::string> ReferralLinks::codeFromText(const std::optional<std::string_view>& text) {
  const std::optional<std::string_view> trimmed = boundedText(text);
  if (!trimmed) return std::nullopt;
  const std::optional<std::string> candidate = candidateOf(*trimmed);
  if (!candidate) return std::nullopt;
  return _valid(*candidate);
}

std::optional<std::string> ReferralLinks::planFromText(const std::optional<std::string_view>& text) {
  const std::optional<std::string> plan = memberOf(text, "plan");
  return plan ? InvitePlan::fromLink(std::optional<std::string_view>(*plan)) : std::nullopt;
}

std::optional<std::string> ReferralLinks::promoFromText(const std::optional<std::string_view>& text) {
  const std::optional<std::string> promo = memberOf(text, "promo");
  return promo ? PromoLinks::normalize(std::optional<std::string_view>(*promo)) : std::nullopt;
}

std::map<std::string, std::string> ReferralLinks::_bareQuery(std::string_view text) {
  return queryMap(std::string(text));
}

std::optional<std::string> ReferralLinks::_valid(std::string_view text) {
  std::string code;
  for (const char c : text::trim(text)) {
    if (c != '-') code.push_back(text::asciiUpper(c));
  }
  static const std::regex shape("^[A-HJ-NP-RT-Z2-46-9]{6,16}$");
  if (!std::regex_match(code, shape)) return std::nullopt;
  return code;
}

std::optional<std::int64_t> ReferralLinks::percentFromCode(std::string_view code) {
  static const std::regex shape("^[A-Z]+([0-9]{1,2})$");
  const std::string text(code);
  std::smatch match;
  if (!std::regex_match(text, match, shape)) return std::nullopt;
  const std::int64_t percent = std::stoll(match[1].str());
  if (percent < 1 || percent > 99) return std::nullopt;
  return percent;
}

Future<bool> ReferralLinks::consider(std::string text, std::string source) {
  return considerText(this, std::move(text), std::move(source)).future();
}

Future<void> ReferralLinks::setPendingCode(std::string code, std::string source) {
  return storeCode(std::move(code), std::move(source)).future();
}

Future<void> ReferralLinks::setPendingPlan(std::optional<std::string> plan, std::optional<std::int64_t> promoPercent) {
  return storePlan(this, std::move(plan), promoPercent).future();
}

Future<std::optional<std::string>> ReferralLinks::pendingCode() { return readText(key(kPendingCodeKey)).future(); }

Future<std::string> ReferralLinks::pendingSource() {
  return readText(key(kPendingSourceKey)).future().then([](const std::optional<std::string>& source) {
    return source.value_or("link");
  });
}

Future<void> ReferralLinks::clearPendingCode() {
  return removeKeys({key(kPendingCodeKey), key(kPendingSourceKey)}).future();
}

Future<std::optional<std::string>> ReferralLinks::pendingPlan() {
  return readText(key(kPendingPlanKey)).future().then([](const std::optional<std::string>& plan) {
    return plan ? InvitePlan::fromLink(std::optional<std::string_view>(*plan)) : std::nullopt;
  });
}

Future<void> ReferralLinks::clearPendingPlan() {
  ReferralLinks* links = this;
  return removeKeys({key(kPendingPlanKey), key(kPendingPercentKey)}).future().then([links] {
    links->planRevision.setValue(links->planRevision.value() + 1);
  });
}

Future<std::optional<PendingInvite>> ReferralLinks::pendingInvite() { return readInvite(this).future(); }

Future<bool> ReferralLinks::inviteBannerDismissed() { return readFlag(key(kBannerDismissedKey)).future(); }

Future<void> ReferralLinks::dismissInviteBanner() {
  ReferralLinks* links = this;
  return setFlag(key(kBannerDismissedKey), true).future().then([links] {
    links->planRevision.setValue(links->planRevision.value() + 1);
  });
}

Future<bool> ReferralLinks::attachedOnce() { return readFlag(key(kAttachedOnceKey)).future(); }

Future<void> ReferralLinks::markAttached() { return setFlag(key(kAttachedOnceKey), true).future(); }

Future<void> ReferralLinks::reset() { return removeKeys({key(kAttachedOnceKey)}).future(); }

Future<bool> ReferralLinks::attachIfPending() { return attach(this).future(); }

Future<void> ReferralLinks::matchDeferredOnceAtStart(Future<void> launchLinkHandled) {
  return _matchDeferred(std::move(launchLinkHandled)).then([](const std::optional<ReferralDeferredStatus>&) {});
}

Future<std::optional<ReferralDeferredStatus>> ReferralLinks::_matchDeferred(Future<void> launchLinkHandled) {
  return askDeferred(this, std::move(launchLinkHandled)).future();
}

Future<std::optional<std::string>> ReferralLinks::_installId(bool create) { return installId(create).future(); }

}  // namespace korvel::app
