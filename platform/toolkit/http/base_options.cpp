#include "platform/toolkit/http/base_options.h"

namespace korvel::toolkit::http {

RequestOptionsPtr composeRequest(const BaseOptions& base, std::string path, RequestBody data, const Options& call,
                                 std::optional<async::CancelToken> cancel) {
  auto r = std::make_shared<RequestOptions>();
  r->method = call.method.value_or("GET");
  r->baseUrl = base.baseUrl;
  r->path = std::move(path);
  r->headers = base.headers;
  r->headers.setAll(call.headers);
  r->data = std::move(data);
  r->contentType = call.contentType.value_or(base.contentType);
  r->responseType = call.responseType.value_or(base.responseType);
  r->connectTimeout = call.connectTimeout.value_or(base.connectTimeout);
  r->sendTimeout = call.sendTimeout.value_or(base.sendTimeout);
  r->receiveTimeout = call.receiveTimeout.value_or(base.receiveTimeout);
  r->totalTimeout = call.totalTimeout.value_or(base.totalTimeout);
  r->followRedirects = call.followRedirects.value_or(base.followRedirects);
  r->maxRedirects = call.maxRedirects.value_or(base.maxRedirects);
  r->validateStatus = call.validateStatus ? call.validateStatus : base.validateStatus;
  r->proxy = call.proxy ? call.proxy : base.proxy;
  r->maxResponseBytes = call.maxResponseBytes.value_or(base.maxResponseBytes);
  r->cancelToken = std::move(cancel);
  r->extra = base.extra;
  for (const auto& [key, value] : call.extra) r->extra[key] = value;
  return r;
}

}  // namespace korvel::toolkit::http
