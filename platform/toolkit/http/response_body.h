#pragma once

// ResponseBody: an answer as the adapter received it, before any decoding: the status, the
// reason phrase, every header line (names in lower case, repeated headers as separate
// values) and the body bytes.

#include <string>

#include "platform/toolkit/http/headers.h"

namespace korvel::toolkit::http {

struct ResponseBody {
  int statusCode = 0;
  std::string statusMessage;
  Headers headers;
  std::string body;
  // The URL that answered (differs from the request's after followed redirects).
  std::string url;
  int redirects = 0;
};

}  // namespace korvel::toolkit::http
