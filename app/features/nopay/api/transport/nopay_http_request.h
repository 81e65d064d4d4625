#pragma once

// NopayHttpRequest: one request of the test drive's transport.
//
//   NopayHttpRequest r{.method = "GET", .base = "https://api.example.test/api", .path = "/health",
//                      .headers = {{"Accept", "application/json"}}, .timeout = 5s};
//   r.uri()    // "https://api.example.test/api/health"
//   r.host()   // "api.example.test" (lower case; what the door pins are looked up by)

#include <map>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayHttpRequest {
  std::string method = "GET";
  // The base URL, without a trailing "/".
  std::string base;
  // Begins with "/".
  std::string path;
  // Query parameters; with at least one entry they replace the base's own query.
  std::optional<std::map<std::string, std::string>> query;
  std::map<std::string, std::string> headers;
  // Sent as JSON text with "Content-Type: application/json" (unless the headers name one).
  std::optional<json::Json> body;
  time::Duration timeout = std::chrono::seconds(10);

  // The base's scheme, authority and path followed by this path; the query from `query`
  // (percent-encoded, in key order) when it has an entry, else the base's own. The base as
  // written when it does not parse as a URL.
  std::string uri() const;
  // The host of uri() in lower case, without the brackets of an IPv6 literal; "" when the
  // URI has none.
  std::string host() const;
};

}  // namespace korvel::app
