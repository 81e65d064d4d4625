#pragma once

// NopayHttpResponse: any HTTP reply the test drive's transport received, whatever its
// status.
//
//   r.status                 // 0 when the reply carried none
//   r.headers.at("x-a")      // every value of a header name, joined with ", "
//   r.data                   // the body as JSON; the body as a JSON text when it is not JSON;
//                            // none when the body is empty
//   r.isSuccessEnvelope()    // 2xx with {"status": "success", ...}
//   r.envelopeData()         // that envelope's "data" object, else none

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "platform/toolkit/http/headers.h"

namespace korvel::app {

struct NopayHttpResponse {
  int status = 0;
  // Lower-case names; a name without values is left out.
  std::map<std::string, std::string> headers;
  std::optional<json::Json> data;

  bool isSuccessEnvelope() const;
  std::optional<json::Json> envelopeData() const;

  // The largest body read as JSON; longer bodies are refused by the transport.
  static constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;

  // Built from a raw reply: header names lower-cased and repeated values joined, the body
  // read through the bounded JSON reader (as text when it is no JSON document, with bytes
  // that are not UTF-8 replaced).
  static NopayHttpResponse from(int status, const toolkit::http::Headers& headers, std::string_view body);
};

}  // namespace korvel::app
