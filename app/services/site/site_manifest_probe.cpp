#include "app/services/site/site_manifest_probe.h"

#include <optional>
#include <vector>

#include "lib/json/reader.h"
#include "lib/text/url.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;

std::string textMember(const json::Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool sameOrigin(const text::Url& a, const text::Url& b) {
  return a.schemeLower() == b.schemeLower() && a.hostLower() == b.hostLower() && a.effectivePort() == b.effectivePort();
}

// The single redirect target on the origin, or none.
std::optional<std::string> redirectTarget(const http::Response& response, const std::string& requested,
                                          const std::string& origin) {
  const std::vector<std::string> locations = response.headers.values("location");
  if (locations.size() != 1 || locations.front().empty()) return std::nullopt;
  const std::optional<text::Url> from = text::Url::parse(requested);
  const std::optional<text::Url> home = text::Url::parse(origin);
  if (!from || !home) return std::nullopt;
  const std::optional<text::Url> target = from->resolve(locations.front());
  if (!target || !target->hasAuthority() || !sameOrigin(*target, *home)) return std::nullopt;
  return target->caseNormalized().text();
}

}  // namespace

bool manifestNamesProduct(std::string_view body) {
  const json::Result<json::Json> parsed = json::parse(body);
  if (!parsed.ok() || !parsed.value().is_object()) return false;
  const json::Json& manifest = parsed.value();
  const std::string names = textMember(manifest, "short_name") + " " + textMember(manifest, "name");
  return names.find(kSiteProductWord) != std::string::npos;
}

toolkit::async::Task<bool> probeSiteOrigin(std::string origin, std::shared_ptr<http::HttpClientAdapter> transport) {
  http::HttpClient client(http::BaseOptions{.responseType = http::ResponseType::plain,
                                            .connectTimeout = kSiteProbeTimeout,
                                            .sendTimeout = kSiteProbeTimeout,
                                            .receiveTimeout = kSiteProbeTimeout,
                                            .totalTimeout = kSiteProbeTimeout,
                                            .followRedirects = false,
                                            .validateStatus = [](int) { return true; }},
                          std::move(transport));
  bool passes = false;
  try {
    const std::string url = origin + std::string(kSiteManifestPath);
    http::Response response = co_await client.get(url);
    if (response.statusCode >= 300 && response.statusCode <= 399) {
      const std::optional<std::string> next = redirectTarget(response, url, origin);
      if (next) {
        response = co_await client.get(*next);
      }
      passes = next && response.statusCode == 200 && manifestNamesProduct(response.body);
    } else {
      passes = response.statusCode == 200 && manifestNamesProduct(response.body);
    }
  } catch (...) {
    // Any failure fails the probe.
  }
  try {
    client.close(true);
  } catch (...) {
  }
  co_return passes;
}

}  // namespace korvel::app
