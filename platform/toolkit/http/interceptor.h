#pragma once

// Interceptors: steps that run around every request of an HttpClient, in the order they
// were added, and may wait (they are coroutines), change the request in place, answer it
// themselves, fail it, or replay it through the client.
//
//   class Guard : public Interceptor {
//     Task<RequestAction> onRequest(RequestOptionsPtr o, HttpClient client) override {
//       co_await gate();                                      // may wait
//       if (!current()) co_return RequestAction::reject(HttpException::cancelled(o, "stale"));
//       o->headers.set("Authorization", token());
//       co_return RequestAction::next();
//     }
//     Task<ErrorAction> onError(HttpException e, HttpClient client) override {
//       Response r = co_await client.fetch(e.requestOptions());    // a replay
//       co_return ErrorAction::resolve(std::move(r));
//     }
//   };
//
// Request step: next() goes on to the following interceptor and then the adapter;
// resolve(response) ends the request with that answer; reject(error) fails it. Response
// step: next(response) hands a (possibly changed) answer on; resolve(response) delivers it
// skipping the rest; reject(error) fails it. Error step: next(error) hands the failure on;
// resolve(response) turns it into an answer; reject(error) fails at once, skipping the rest.
// A request step's resolve or reject, and a response step's reject, can ask for the
// following response or error interceptors to run as well. An exception escaping an
// interceptor becomes an "other" failure carrying it (error() holds the exception_ptr),
// handed to the error interceptors (from a request or response step) or passed on (from an
// error step).

#include <optional>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/response.h"

namespace korvel::toolkit::http {

class HttpClient;

enum class InterceptorVerdict { next, resolve, reject };

struct RequestAction {
  InterceptorVerdict verdict = InterceptorVerdict::next;
  std::optional<Response> response;
  std::optional<HttpException> error;
  bool callFollowing = false;

  static RequestAction next() { return {}; }
  static RequestAction resolve(Response r, bool callFollowingResponseInterceptors = false) {
    return {InterceptorVerdict::resolve, std::move(r), std::nullopt, callFollowingResponseInterceptors};
  }
  static RequestAction reject(HttpException e, bool callFollowingErrorInterceptors = false) {
    return {InterceptorVerdict::reject, std::nullopt, std::move(e), callFollowingErrorInterceptors};
  }
};

struct ResponseAction {
  InterceptorVerdict verdict = InterceptorVerdict::next;
  std::optional<Response> response;
  std::optional<HttpException> error;
  bool callFollowing = false;

  static ResponseAction next(Response r) { return {InterceptorVerdict::next, std::move(r), std::nullopt, false}; }
  static ResponseAction resolve(Response r) { return {InterceptorVerdict::resolve, std::move(r), std::nullopt, false}; }
  static ResponseAction reject(HttpException e, bool callFollowingErrorInterceptors = false) {
    return {InterceptorVerdict::reject, std::nullopt, std::move(e), callFollowingErrorInterceptors};
  }
};

struct ErrorAction {
  InterceptorVerdict verdict = InterceptorVerdict::next;
  std::optional<Response> response;
  std::optional<HttpException> error;
  bool callFollowing = false;

  static ErrorAction next(HttpException e) { return {InterceptorVerdict::next, std::nullopt, std::move(e), false}; }
  static ErrorAction resolve(Response r) { return {InterceptorVerdict::resolve, std::move(r), std::nullopt, false}; }
  static ErrorAction reject(HttpException e) { return {InterceptorVerdict::reject, std::nullopt, std::move(e), false}; }
};

class Interceptor {
 public:
  virtual ~Interceptor() = default;

  // Defaults hand everything on unchanged.
  virtual async::Task<RequestAction> onRequest(RequestOptionsPtr options, HttpClient client);
  virtual async::Task<ResponseAction> onResponse(Response response, HttpClient client);
  virtual async::Task<ErrorAction> onError(HttpException error, HttpClient client);
};

}  // namespace korvel::toolkit::http
