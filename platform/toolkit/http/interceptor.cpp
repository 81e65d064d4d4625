#include "platform/toolkit/http/interceptor.h"

#include "platform/toolkit/http/http_client.h"

namespace korvel::toolkit::http {

async::Task<RequestAction> Interceptor::onRequest(RequestOptionsPtr, HttpClient) { co_return RequestAction::next(); }

async::Task<ResponseAction> Interceptor::onResponse(Response response, HttpClient) {
  co_return ResponseAction::next(std::move(response));
}

async::Task<ErrorAction> Interceptor::onError(HttpException error, HttpClient) {
  co_return ErrorAction::next(std::move(error));
}

}  // namespace korvel::toolkit::http
