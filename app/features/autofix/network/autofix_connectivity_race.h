#pragma once

// The connectivity fallback race: one GET to each public connectivity-check endpoint at
// once; the first endpoint that answers a status it accepts decides true, the last one to
// fail decides false. Redirects are not followed (a captive portal's redirect is a failure),
// each endpoint has 4 s to connect and 4 s more for its response head, and the client is
// closed as soon as the race is decided.
//
//   bool online = co_await raceConnectivityFallback(defaultFallbackEndpoints(), makeAdapter);
//
// The endpoints' addresses are a setting (KORVEL_AUTOFIX_CONNECTIVITY_URLS: three
// comma-separated https addresses replacing the defaults in order; any other count keeps
// the defaults). Never fails.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

struct FallbackEndpoint {
  std::string url;
  std::function<bool(int status)> accepts;
};

inline constexpr const char* kConnectivityUrlsVariable = "KORVEL_AUTOFIX_CONNECTIVITY_URLS";
inline constexpr time::Duration kFallbackStageBound = std::chrono::seconds(4);

bool accept200To204(int status);
bool accept200Only(int status);

// The three endpoints with the environment's addresses; read once, on first use.
const std::vector<FallbackEndpoint>& defaultFallbackEndpoints();
// The same list read from the environment now (for tests of the setting).
std::vector<FallbackEndpoint> fallbackEndpointsFromEnvironment();

using HttpAdapterFactory = std::function<std::shared_ptr<toolkit::http::HttpClientAdapter>()>;

// The race; an empty factory makes the process-wide transport.
toolkit::async::Future<bool> raceConnectivityFallback(std::vector<FallbackEndpoint> endpoints,
                                                      HttpAdapterFactory makeAdapter = nullptr);

}  // namespace korvel::app
