#pragma once

// RequestOptions: everything about one request, as the interceptors see it and the adapter
// sends it. Shared by pointer: interceptors change it in place, and a replay of the same
// request reuses the same object, marks and headers included.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/http/extras.h"
#include "platform/toolkit/http/headers.h"

namespace korvel::toolkit::http {

using time::Duration;

// How an answer's body is decoded into Response::data.
enum class ResponseType {
  json,   // JSON when the body parses as JSON, else the body as text
  plain,  // the body as text
  bytes,  // nothing decoded: read Response::body
};

// A request body: none, a JSON value (written compactly), or text/bytes sent as they are.
using RequestBody = std::variant<std::monostate, json::Json, std::string>;

// Accepts 200 to 299.
bool defaultValidateStatus(int status);

// The bound on an answer's body unless a call sets its own: 4 MiB.
inline constexpr std::size_t kDefaultMaxResponseBytes = std::size_t{4} << 20;

struct RequestOptions {
  std::string method = "GET";
  std::string baseUrl;  // joined with path unless path is an absolute URL
  std::string path;
  Headers headers;
  RequestBody data;
  std::string contentType;  // sent as Content-Type when the headers name none
  ResponseType responseType = ResponseType::json;

  // Zero means no limit. Connect covers name lookup, TCP and TLS; send runs from the
  // connection to the end of the request; receive bounds every wait for answer data
  // (the first byte and each pause); total bounds the whole request.
  Duration connectTimeout{};
  Duration sendTimeout{};
  Duration receiveTimeout{};
  Duration totalTimeout{};

  bool followRedirects = true;
  int maxRedirects = 5;
  std::function<bool(int)> validateStatus;  // empty: defaultValidateStatus

  // The most body bytes an answer may have (after content decoding). A Content-Length or a
  // body past it stops the transfer at once: the request fails with kind other, cause
  // responseTooLarge, and no response.
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;

  // A proxy URL for this request ("http://127.0.0.1:3128"); none or empty: direct.
  std::optional<std::string> proxy;
  std::optional<async::CancelToken> cancelToken;

  Extras extra;

  // The absolute URL: path when it has a scheme, else baseUrl and path joined by one "/".
  std::string url() const;
  bool acceptsStatus(int status) const { return validateStatus ? validateStatus(status) : defaultValidateStatus(status); }
};

using RequestOptionsPtr = std::shared_ptr<RequestOptions>;

}  // namespace korvel::toolkit::http
