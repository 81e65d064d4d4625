#include "app/services/gifts/gift_links.h"

#include <exception>
#include <memory>
#include <vector>

#include "app/services/gifts/gift_code.h"
#include "app/services/preferences/preferences.h"
#include "app/services/preferences/stored_text.h"
#include "app/services/site/site_endpoint.h"
#include "lib/log/log.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

constexpr std::string_view kTag = "gift";
constexpr std::string_view kQueryKey = "gift_code";

std::optional<std::string> queryCode(std::string_view query) {
  for (const auto& [name, value] : text::queryFields(query)) {
    if (name == kQueryKey) return GiftCode::normalize(value);
  }
  return std::nullopt;
}

std::vector<std::string> pathSegments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > at) segments.push_back(text::percentDecode(path.substr(at, end - at)));
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return segments;
}

bool isLanguage(const std::string& segment) {
  return segment.size() == 2 && segment[0] >= 'a' && segment[0] <= 'z' && segment[1] >= 'a' && segment[1] <= 'z';
}

}  // namespace

GiftLinks& GiftLinks::instance() {
  static auto* links = new GiftLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

std::optional<std::string> GiftLinks::codeFromText(std::optional<std::string_view> raw) {
  if (!raw) return std::nullopt;
  const std::string_view trimmed = text::trimUnicodeSpace(*raw);
  if (trimmed.empty() || trimmed.size() > kMaxLinkBytes) return std::nullopt;
  const std::optional<text::Url> url = text::Url::parse(trimmed);
  if (!url || url->scheme().empty()) {
    if (trimmed.starts_with("gift_code=")) return queryCode(trimmed);
    return std::nullopt;
  }
  const std::string& scheme = url->schemeLower();
  const bool web = (scheme == "https" || scheme == "http") && !url->userInfo().has_value() &&
                   SiteEndpoint::isOwnedWebsiteHost(url->hostLower());
  const bool app = scheme == kAppScheme;
  if (!web && !app) return std::nullopt;
  const std::vector<std::string> segments = pathSegments(url->path());
  if (app && url->hostLower() == "gift" && segments.size() == 1) return GiftCode::normalize(segments[0]);
  if (web && segments.size() == 2 && segments[0] == "gift") return GiftCode::normalize(segments[1]);
  if (web && segments.size() == 3 && isLanguage(segments[0]) && segments[1] == "gift") {
    return GiftCode::normalize(segments[2]);
  }
  if (url->query()) return queryCode(*url->query());
  return std::nullopt;
}

toolkit::async::Task<bool> GiftLinks::consider(std::string link) {
  std::optional<std::string> code = codeFromText(link);
  if (!code) co_return false;
  toolkit::async::Task<> storing = setPending(std::move(*code));
  co_await storing;
  co_return true;
}

toolkit::async::Task<> GiftLinks::setPending(std::string code, bool notify) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    toolkit::async::Future<bool> writing = prefs->setString(std::string(kPendingCodeKey), code);
    if (!co_await writing) {
      log::debug(kTag, "GiftLinks: could not persist code: the preferences refused the write");
    }
  } catch (const std::exception& e) {
    log::debug(kTag, std::string("GiftLinks: could not persist code: ") + e.what());
  }
  if (notify) pendingCode.setValue(std::move(code));
}

toolkit::async::Future<std::optional<std::string>> GiftLinks::pending() {
  return storedText(std::string(kPendingCodeKey)).future();
}

toolkit::async::Task<> GiftLinks::clearPending() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    toolkit::async::Future<bool> removing = prefs->remove(std::string(kPendingCodeKey));
    (void)co_await removing;
  } catch (const std::exception&) {
    // The code may stay stored; it is still no longer announced.
  }
  if (pendingCode.value()) pendingCode.setValue(std::nullopt);
}

}  // namespace korvel::app
