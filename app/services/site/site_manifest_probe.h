#pragma once

// The website's health check: GET origin + "/site.webmanifest" and look for the product
// word in the manifest's names. One redirect to the same origin (scheme, host and port) is
// followed; every other redirect, status or error fails the probe. The client is closed,
// its connections forced shut, whatever the outcome.

#include <memory>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

inline constexpr std::string_view kSiteManifestPath = "/site.webmanifest";
inline constexpr std::string_view kSiteProductWord = "Korvel";
inline constexpr time::Duration kSiteProbeTimeout = std::chrono::seconds(5);

// True when the manifest text is a JSON object whose "short_name", a space and "name"
// (a missing or non-text member counts as empty) contain the product word.
bool manifestNamesProduct(std::string_view body);

toolkit::async::Task<bool> probeSiteOrigin(std::string origin, std::shared_ptr<toolkit::http::HttpClientAdapter> transport);

}  // namespace korvel::app
