#pragma once

// BaseOptions: what every request of one HttpClient starts from. Options: what one call
// changes (unset fields keep the client's). Headers and extras of a call are set over the
// client's.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/http/request_options.h"

namespace korvel::toolkit::http {

struct BaseOptions {
  std::string baseUrl;
  Headers headers;
  std::string contentType;
  ResponseType responseType = ResponseType::json;
  Duration connectTimeout{};
  Duration sendTimeout{};
  Duration receiveTimeout{};
  Duration totalTimeout{};
  bool followRedirects = true;
  int maxRedirects = 5;
  std::function<bool(int)> validateStatus;
  std::optional<std::string> proxy;
  Extras extra;
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
};

struct Options {
  std::optional<std::string> method;
  Headers headers;
  std::optional<std::string> contentType;
  std::optional<ResponseType> responseType;
  std::optional<Duration> connectTimeout;
  std::optional<Duration> sendTimeout;
  std::optional<Duration> receiveTimeout;
  std::optional<Duration> totalTimeout;
  std::optional<bool> followRedirects;
  std::optional<int> maxRedirects;
  std::function<bool(int)> validateStatus;
  std::optional<std::string> proxy;
  Extras extra;
  std::optional<std::size_t> maxResponseBytes;
};

// The options of one request: base, then the call's changes.
RequestOptionsPtr composeRequest(const BaseOptions& base, std::string path, RequestBody data, const Options& call,
                                 std::optional<async::CancelToken> cancel);

}  // namespace korvel::toolkit::http
