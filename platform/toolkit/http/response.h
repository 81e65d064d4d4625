#pragma once

// Response: a decoded answer with the request it belongs to. `data` holds the JSON value
// when the body parsed as JSON (json response type), else the body as a JSON string; `body`
// always keeps the raw bytes.

#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/http/headers.h"
#include "platform/toolkit/http/request_options.h"

namespace korvel::toolkit::http {

struct Response {
  RequestOptionsPtr request;
  int statusCode = 0;
  std::string statusMessage;
  Headers headers;
  json::Json data;
  std::string body;
  std::string url;
  int redirects = 0;

  // True when data is a JSON value decoded from the body (not the text fallback).
  bool decodedAsJson = false;
};

}  // namespace korvel::toolkit::http
