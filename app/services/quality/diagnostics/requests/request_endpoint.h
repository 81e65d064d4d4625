#pragma once

// requestEndpoint: the operation template of a backend URI, for diagnostics: "/" and the
// path's segments joined by "/", where every segment that is not one of the API's own words
// ("api", "services", "autofix", ...) becomes ":param", so that ids never reach an event.
//
//   requestEndpoint("https://api.example/api/services/123/autofix")   // "/api/services/:param/autofix"

#include <string>
#include <string_view>

namespace korvel::app {

std::string requestEndpoint(std::string_view uri);

}  // namespace korvel::app
