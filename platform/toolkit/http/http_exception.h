#pragma once

// HttpException: the one failure of an HTTP request, through the client and its
// interceptors: its kind, the request's options, the answer when there was one (a bad
// status always carries it), the transport error beneath, and an optional error value that
// whoever failed the request put there (an interceptor's reason, an inner exception).

#include <any>
#include <exception>
#include <optional>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/http/failure_kind.h"
#include "platform/toolkit/http/request_options.h"
#include "platform/toolkit/http/response.h"
#include "platform/toolkit/http/transport_error.h"

namespace korvel::toolkit::http {

class HttpException : public async::AppException {
 public:
  HttpException(FailureKind kind, RequestOptionsPtr request, std::string message,
                std::optional<Response> response = std::nullopt, TransportError transport = {},
                std::any error = {});

  // An answer the request does not accept.
  static HttpException badStatus(Response response);
  // Given up on purpose; `error` tells why (for instance a reason text).
  static HttpException cancelled(RequestOptionsPtr request, std::string message, std::any error = {});
  // A failure of the transport.
  static HttpException transport(FailureKind kind, RequestOptionsPtr request, TransportError error);
  // An answer whose body (or announced length) passed the request's bound.
  static HttpException responseTooLarge(RequestOptionsPtr request, int transportCode = 0);

  FailureKind kind() const { return _kind; }
  const RequestOptionsPtr& requestOptions() const { return _request; }
  const std::optional<Response>& response() const { return _response; }
  // The answer's status, or nullopt without an answer.
  std::optional<int> statusCode() const;
  const TransportError& transportError() const { return _transport; }
  FailureCause cause() const { return _transport.cause; }
  const std::any& error() const { return _error; }
  // The error value as text when it is one.
  const std::string* errorText() const { return std::any_cast<std::string>(&_error); }

  void setRequestOptions(RequestOptionsPtr request) { _request = std::move(request); }
  void setResponse(std::optional<Response> response) { _response = std::move(response); }
  void setError(std::any error) { _error = std::move(error); }

 private:
  FailureKind _kind;
  RequestOptionsPtr _request;
  std::optional<Response> _response;
  TransportError _transport;
  std::any _error;
};

// The HttpException inside an exception pointer, or nullptr.
const HttpException* asHttpException(const std::exception_ptr& error);

}  // namespace korvel::toolkit::http
