#pragma once

// HttpClientAdapter: the replaceable transport under HttpClient.
//
//   Future<ResponseBody> f = adapter.fetch(options, body, cancel);
//
// fetch sends one request (the options' method, URL, headers, time-outs, redirect rule and
// proxy, with the already encoded body) and answers whatever status comes back; it fails
// with HttpException (connect/send/receive time-out, bad certificate, cancelled,
// connection error, other). A cancel token that fires ends the request as cancelled.
// close(force): no new requests; pooled connections are closed; force also ends requests
// in flight (they fail with an "other" failure caused by a socket error).
// stream sends one request as fetch does but answers as soon as the answer's head is in,
// with the body to be read piece by piece (body_stream.h); a transport without a streaming
// read of its own answers once the whole body is in, as one piece.

#include <memory>
#include <string>

#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/body_stream.h"
#include "platform/toolkit/http/request_options.h"
#include "platform/toolkit/http/response_body.h"

namespace korvel::toolkit::http {

class HttpClientAdapter {
 public:
  virtual ~HttpClientAdapter() = default;

  virtual async::Future<ResponseBody> fetch(RequestOptionsPtr request, std::string body,
                                            async::CancelToken cancel) = 0;
  virtual void close(bool force = false) = 0;
  virtual async::Future<StreamedResponse> stream(RequestOptionsPtr request, std::string body,
                                                 async::CancelToken cancel);
};

// A transport that puts a step around another: closing closes the one it wraps.
class WrappingHttpClientAdapter : public HttpClientAdapter {
 public:
  explicit WrappingHttpClientAdapter(std::shared_ptr<HttpClientAdapter> inner) : _inner(std::move(inner)) {}

  void close(bool force = false) override { _inner->close(force); }
  const std::shared_ptr<HttpClientAdapter>& inner() const { return _inner; }

 private:
  std::shared_ptr<HttpClientAdapter> _inner;
};

}  // namespace korvel::toolkit::http
