#pragma once

// HttpClient: requests on a base set of options, through interceptors, over a replaceable
// adapter. A cheap handle: copies share one client (options, interceptors, adapter).
//
//   HttpClient client(BaseOptions{.baseUrl = "https://api.example.test/api"}, adapter);
//   client.addInterceptor(std::make_shared<MyInterceptor>());
//   Response r = co_await client.get("/health");
//   Response p = co_await client.post("/items", json::Json{{"a", 1}}, Options{.extra = {{"mark", true}}});
//   Response again = co_await client.fetch(r.request);         // the same request once more
//
// Every request runs: request interceptors, the adapter (body encoded: a JSON value
// compactly, with Content-Type "application/json" unless one is set; an answer's body is
// bounded by maxResponseBytes, 4 MiB unless the call says otherwise), decoding by the
// response type, the status check (validateStatus, default 2xx: a refused status fails as
// badStatus carrying the decoded answer), then response interceptors, or error
// interceptors for any failure. Failures are HttpException.
// Runs on the executor current where the request is made.

#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/async/cancel_token.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/base_options.h"
#include "platform/toolkit/http/body_stream.h"
#include "platform/toolkit/http/http_client_adapter.h"
#include "platform/toolkit/http/interceptor.h"
#include "platform/toolkit/http/response.h"

namespace korvel::toolkit::http {

class HttpClient {
 public:
  explicit HttpClient(BaseOptions options = {}, std::shared_ptr<HttpClientAdapter> adapter = nullptr);

  // The client's options; changes apply to requests made afterwards.
  BaseOptions& options() const;

  std::shared_ptr<HttpClientAdapter> adapter() const;
  // Requests made afterwards use the new adapter; requests in flight finish on the old one.
  void setAdapter(std::shared_ptr<HttpClientAdapter> adapter) const;

  void addInterceptor(std::shared_ptr<Interceptor> interceptor) const;
  std::vector<std::shared_ptr<Interceptor>> interceptors() const;
  void clearInterceptors() const;

  async::Future<Response> get(std::string path, Options options = {},
                              std::optional<async::CancelToken> cancel = std::nullopt) const;
  async::Future<Response> post(std::string path, RequestBody data = {}, Options options = {},
                               std::optional<async::CancelToken> cancel = std::nullopt) const;
  // Any method: options.method (default GET).
  async::Future<Response> request(std::string path, RequestBody data = {}, Options options = {},
                                  std::optional<async::CancelToken> cancel = std::nullopt) const;
  // Runs the whole chain for these options (a new request, or a replay of one).
  async::Future<Response> fetch(RequestOptionsPtr options) const;

  // One request whose answer's body is read as it arrives (body_stream.h): answers with the
  // head once it is in. Interceptors, decoding and the status check are not run for it;
  // the caller reads the status. maxResponseBytes bounds the whole body as for fetch.
  //   StreamedResponse r = co_await client.stream(url, Options{.receiveTimeout = 5s});
  async::Future<StreamedResponse> stream(std::string path, Options options = {},
                                         std::optional<async::CancelToken> cancel = std::nullopt) const;

  // Closes the adapter (see HttpClientAdapter::close); later requests fail.
  void close(bool force = false) const;
  bool closed() const;

  friend bool operator==(const HttpClient& a, const HttpClient& b) { return a._state == b._state; }

 private:
  struct State;
  explicit HttpClient(std::shared_ptr<State> state) : _state(std::move(state)) {}
  static async::Task<Response> run(std::shared_ptr<State> state, RequestOptionsPtr options);
  std::shared_ptr<State> _state;
};

}  // namespace korvel::toolkit::http
