#include "platform/toolkit/http/http_exception.h"

namespace korvel::toolkit::http {

HttpException::HttpException(FailureKind kind, RequestOptionsPtr request, std::string message,
                             std::optional<Response> response, TransportError transport, std::any error)
    : AppException("HttpException", std::move(message)),
      _kind(kind),
      _request(std::move(request)),
      _response(std::move(response)),
      _transport(std::move(transport)),
      _error(std::move(error)) {}

HttpException HttpException::badStatus(Response response) {
  RequestOptionsPtr request = response.request;
  std::string message = "bad status " + std::to_string(response.statusCode);
  if (!response.statusMessage.empty()) message += " " + response.statusMessage;
  return HttpException(FailureKind::badStatus, std::move(request), std::move(message), std::move(response));
}

HttpException HttpException::cancelled(RequestOptionsPtr request, std::string message, std::any error) {
  return HttpException(FailureKind::cancelled, std::move(request), std::move(message), std::nullopt, {},
                       std::move(error));
}

HttpException HttpException::transport(FailureKind kind, RequestOptionsPtr request, TransportError error) {
  std::string message = std::string(failureKindName(kind));
  if (!error.message.empty()) message += ": " + error.message;
  return HttpException(kind, std::move(request), std::move(message), std::nullopt, std::move(error));
}

HttpException HttpException::responseTooLarge(RequestOptionsPtr request, int transportCode) {
  const std::size_t bound = request ? request->maxResponseBytes : kDefaultMaxResponseBytes;
  TransportError error{FailureCause::responseTooLarge, 0, transportCode,
                       "the answer is larger than " + std::to_string(bound) + " bytes"};
  return transport(FailureKind::other, std::move(request), std::move(error));
}

std::optional<int> HttpException::statusCode() const {
  if (!_response) return std::nullopt;
  return _response->statusCode;
}

const HttpException* asHttpException(const std::exception_ptr& error) {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const HttpException& e) {
    return &e;  // the exception object lives as long as the exception_ptr
  } catch (...) {
    return nullptr;
  }
}

}  // namespace korvel::toolkit::http
