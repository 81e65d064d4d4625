#include "app/services/update/update_check.h"

#include <chrono>

#include "app/services/api/client_identity.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/site_endpoint.h"
#include "app/services/update/check/update_endpoints.h"
#include "app/services/update/manifest/release_manifest.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
constexpr const char* kPlatform = "windows";

time::WallTime wallNow() { return toolkit::async::Executor::current()->clock().wallNow(); }

// A cached sources object still usable: fresh (less than 4 h away in either direction), of
// this platform and holding a manifest.
bool usable(const json::Json& cached) {
  if (!cached.is_object() || !cached.contains("manifest")) return false;
  auto platform = cached.find("platform");
  if (platform != cached.end() && *platform != kPlatform) return false;
  auto at = cached.find("at");
  if (at == cached.end() || !at->is_string()) return false;
  const std::optional<time::MicroTime> when = time::parseIso8601(at->get<std::string>());
  if (!when) return false;
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(
      wallNow().time_since_epoch() - std::chrono::duration_cast<time::Duration>(when->time_since_epoch()));
  return std::chrono::abs(age) < UpdateCheck::kSourcesFreshness;
}

toolkit::async::Task<std::optional<json::Json>> fetchManifest(std::string url) {
  const UpdateEndpoints& where = UpdateEndpoints::current();
  http::BaseOptions options;
  options.connectTimeout = 6s;
  options.sendTimeout = 6s;
  options.receiveTimeout = 6s;
  options.totalTimeout = 12s;
  options.responseType = http::ResponseType::bytes;
  options.maxResponseBytes = kMaxManifestBytes;
  options.headers.set("Cache-Control", "no-cache");
  http::HttpClient client(options, http::createHttpAdapter(*toolkit::async::Executor::current(), where.transport));
  std::optional<json::Json> document;
  try {
    const toolkit::async::Future<http::Response> answered = client.get(url);
    http::Response response = co_await answered;
    document = json::readBounded(response.body, kMaxManifestBytes);
  } catch (const std::exception& e) {
    log::debug("update", "[UpdateCheck] " + url + ": " + e.what());
  }
  client.close(true);
  co_return document;
}

}  // namespace

std::optional<UpdateOffer> UpdateCheck::updateOffer(const ReleaseManifest& manifest, const std::string& appVersion,
                                                    std::string siteBase) {
  const std::optional<AppVersion> current = AppVersion::tryParse(appVersion);
  if (!current) return std::nullopt;
  while (!siteBase.empty() && siteBase.back() == '/') siteBase.pop_back();
  auto published = manifest.versions.find(std::string(UpdateEndpoints::kWindowsKey));
  if (published == manifest.versions.end()) return std::nullopt;
  const std::optional<AppVersion> offered = AppVersion::tryParse(published->second);
  if (!offered || AppVersion::compareFull(*offered, *current) <= 0) return std::nullopt;
  return UpdateOffer{.version = std::string(text::trim(published->second)),
                     .target = UpdateOfferTarget::download,
                     .link = siteBase + std::string(UpdateEndpoints::kWindowsPage)};
}

toolkit::async::Future<UpdateCheckResult> UpdateCheck::check(bool force) { return run(force).future(); }

toolkit::async::Task<std::optional<json::Json>> UpdateCheck::sources(bool force, bool preferMirror) {
  std::shared_ptr<Preferences> prefs;
  try {
    prefs = co_await Preferences::getInstance();
  } catch (const std::exception&) {
  }
  if (!force && prefs) {
    if (std::optional<std::string> text = prefs->getString(kSourcesKey)) {
      if (std::optional<json::Json> cached = json::readBounded(*text, 2 * kMaxManifestBytes); cached && usable(*cached)) {
        co_return cached;
      }
    }
  }
  const UpdateEndpoints& where = UpdateEndpoints::current();
  json::Json fresh{{"at", time::formatIso8601(wallNow())}, {"platform", kPlatform}};
  for (const std::string& candidate : where.candidates({where.manifestUri()}, preferMirror)) {
    const toolkit::async::Future<std::optional<json::Json>> fetched = fetchManifest(candidate).future();
    std::optional<json::Json> document = co_await fetched;
    if (document && ReleaseManifest::tryParse(*document)) {
      fresh["manifest"] = *document;
      break;
    }
  }
  if (prefs && fresh.contains("manifest")) {
    try {
      if (json::Result<std::string> text = json::writeCompact(fresh, json::Utf8Policy::ReplaceInvalid)) {
        const toolkit::async::Future<bool> written = prefs->setString(kSourcesKey, text.value());
        co_await written;
      }
    } catch (const std::exception&) {
    }
  }
  co_return fresh;
}

toolkit::async::Task<UpdateCheckResult> UpdateCheck::run(bool force) {
  try {
    co_await ClientIdentity::load();
    const std::string appVersion = ClientIdentity::version();
    if (appVersion.empty()) co_return UpdateCheckResult{.ok = true, .supported = false};
    co_await SiteEndpoint::restore();
    const std::string siteBase = SiteEndpoint::current();
    const toolkit::async::Future<std::optional<json::Json>> read =
        sources(force, UpdateEndpoints::onSiteMirror(siteBase)).future();
    std::optional<json::Json> found = co_await read;
    const bool complete = found && found->contains("manifest");
    std::optional<UpdateOffer> offer;
    if (complete) {
      if (std::optional<ReleaseManifest> manifest = ReleaseManifest::tryParse((*found)["manifest"])) {
        offer = updateOffer(*manifest, appVersion, siteBase);
      }
    }
    co_return UpdateCheckResult{.offer = offer, .ok = complete || offer.has_value(), .supported = true};
  } catch (const std::exception& e) {
    log::debug("update", std::string("[UpdateCheck] ") + e.what());
    co_return UpdateCheckResult{.ok = false, .supported = true};
  }
}

toolkit::async::Future<bool> UpdateCheck::isDismissed(std::string version) { return AppUpdateFlow::isDismissed(version); }

void UpdateCheck::dismiss(std::string version) { AppUpdateFlow::storeDismissed(std::move(version)); }

}  // namespace korvel::app
