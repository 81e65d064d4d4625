#include "platform/toolkit/http/http_client.h"


#include "lib/json/writer.h"
#include "platform/toolkit/http/response_decoding.h"

namespace korvel::toolkit::http {

struct HttpClient::State {
  BaseOptions options;
  std::shared_ptr<HttpClientAdapter> adapter;
  std::vector<std::shared_ptr<Interceptor>> interceptors;
  bool closed = false;
};

namespace {

// An exception that escaped an interceptor or the adapter, as an HttpException.
HttpException asFailure(std::exception_ptr error, const RequestOptionsPtr& options) {
  try {
    std::rethrow_exception(error);
  } catch (HttpException& e) {
    if (!e.requestOptions()) e.setRequestOptions(options);
    return e;
  } catch (...) {
    return HttpException(FailureKind::other, options, async::describe(error), std::nullopt, {}, error);
  }
}

// Encodes the body and names its content type in the headers when they name none.
std::string encodeBody(RequestOptions& o) {
  std::string body;
  std::string type = o.contentType;
  if (const auto* value = std::get_if<json::Json>(&o.data)) {
    auto text = json::writeCompact(*value, json::Utf8Policy::ReplaceInvalid);
    if (!text.ok()) throw HttpException(FailureKind::other, nullptr, "request body is not JSON: " + text.error().message);
    body = std::move(text).value();
    if (type.empty()) type = "application/json";
  } else if (const auto* raw = std::get_if<std::string>(&o.data)) {
    body = *raw;
  }
  if (!type.empty() && !o.headers.contains("content-type") && !std::holds_alternative<std::monostate>(o.data)) {
    o.headers.set("Content-Type", type);
  }
  return body;
}

}  // namespace

HttpClient::HttpClient(BaseOptions options, std::shared_ptr<HttpClientAdapter> adapter)
    : _state(std::make_shared<State>()) {
  _state->options = std::move(options);
  _state->adapter = std::move(adapter);
}

BaseOptions& HttpClient::options() const { return _state->options; }
std::shared_ptr<HttpClientAdapter> HttpClient::adapter() const { return _state->adapter; }
void HttpClient::setAdapter(std::shared_ptr<HttpClientAdapter> adapter) const { _state->adapter = std::move(adapter); }
void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) const {
  _state->interceptors.push_back(std::move(interceptor));
}
std::vector<std::shared_ptr<Interceptor>> HttpClient::interceptors() const { return _state->interceptors; }
void HttpClient::clearInterceptors() const { _state->interceptors.clear(); }

async::Future<Response> HttpClient::get(std::string path, Options options, std::optional<async::CancelToken> cancel) const {
  options.method = "GET";
  return request(std::move(path), {}, std::move(options), std::move(cancel));
}

async::Future<Response> HttpClient::post(std::string path, RequestBody data, Options options,
                                         std::optional<async::CancelToken> cancel) const {
  options.method = "POST";
  return request(std::move(path), std::move(data), std::move(options), std::move(cancel));
}

async::Future<Response> HttpClient::request(std::string path, RequestBody data, Options options,
                                            std::optional<async::CancelToken> cancel) const {
  return fetch(composeRequest(_state->options, std::move(path), std::move(data), options, std::move(cancel)));
}

async::Future<Response> HttpClient::fetch(RequestOptionsPtr options) const { return run(_state, std::move(options)); }

async::Future<StreamedResponse> HttpClient::stream(std::string path, Options options,
                                                   std::optional<async::CancelToken> cancel) const {
  if (!options.method) options.method = "GET";
  RequestOptionsPtr request = composeRequest(_state->options, std::move(path), {}, options, std::move(cancel));
  try {
    const std::shared_ptr<HttpClientAdapter> adapter = _state->adapter;
    if (_state->closed) throw HttpException(FailureKind::other, request, "the HTTP client is closed");
    if (!adapter) throw HttpException(FailureKind::other, request, "the HTTP client has no adapter");
    const async::CancelToken token = request->cancelToken.value_or(async::CancelToken());
    if (token.isCancelled()) throw HttpException::cancelled(request, token.reason());
    std::string body = encodeBody(*request);
    return adapter->stream(request, std::move(body), token);
  } catch (...) {
    return async::makeFailedFuture<StreamedResponse>(std::current_exception());
  }
}

void HttpClient::close(bool force) const {
  _state->closed = true;
  if (_state->adapter) _state->adapter->close(force);
}

bool HttpClient::closed() const { return _state->closed; }

async::Task<Response> HttpClient::run(std::shared_ptr<State> state, RequestOptionsPtr options) {
  const HttpClient client(state);
  const std::vector<std::shared_ptr<Interceptor>> steps = state->interceptors;
  std::optional<Response> response;
  std::optional<HttpException> failure;
  bool runResponseSteps = true;
  bool runErrorSteps = true;
  bool dispatch = true;

  for (const auto& step : steps) {
    RequestAction action;
    std::exception_ptr thrown;
    try {
      action = co_await step->onRequest(options, client);
    } catch (...) {
      thrown = std::current_exception();
    }
    if (thrown) {
      failure = asFailure(thrown, options);
      dispatch = false;
      break;
    }
    if (action.verdict == InterceptorVerdict::next) continue;
    dispatch = false;
    if (action.verdict == InterceptorVerdict::resolve && action.response) {
      response = std::move(action.response);
      if (!response->request) response->request = options;
      runResponseSteps = action.callFollowing;
    } else {
      failure = action.error ? std::move(action.error) : HttpException(FailureKind::other, options, "rejected");
      if (!failure->requestOptions()) failure->setRequestOptions(options);
      runErrorSteps = action.callFollowing;
    }
    break;
  }

  if (dispatch) {
    std::exception_ptr thrown;
    try {
      const std::shared_ptr<HttpClientAdapter> adapter = state->adapter;
      if (state->closed) throw HttpException(FailureKind::other, options, "the HTTP client is closed");
      if (!adapter) throw HttpException(FailureKind::other, options, "the HTTP client has no adapter");
      const async::CancelToken cancel = options->cancelToken.value_or(async::CancelToken());
      if (cancel.isCancelled()) throw HttpException::cancelled(options, cancel.reason());
      std::string body = encodeBody(*options);
      ResponseBody raw = co_await adapter->fetch(options, std::move(body), cancel);
      // The adapter stops a transfer at the bound; this holds the bound for any adapter.
      if (raw.body.size() > options->maxResponseBytes) throw HttpException::responseTooLarge(options);
      Response decoded = decodeResponse(options, std::move(raw));
      if (options->acceptsStatus(decoded.statusCode)) {
        response = std::move(decoded);
      } else {
        failure = HttpException::badStatus(std::move(decoded));
      }
    } catch (...) {
      thrown = std::current_exception();
    }
    if (thrown) failure = asFailure(thrown, options);
  }

  if (response && runResponseSteps) {
    for (const auto& step : steps) {
      ResponseAction action;
      std::exception_ptr thrown;
      try {
        action = co_await step->onResponse(*response, client);
      } catch (...) {
        thrown = std::current_exception();
      }
      if (thrown) {
        failure = asFailure(thrown, options);
        response.reset();
        break;
      }
      if (action.verdict == InterceptorVerdict::reject) {
        failure = action.error ? std::move(action.error) : HttpException(FailureKind::other, options, "rejected");
        if (!failure->requestOptions()) failure->setRequestOptions(options);
        response.reset();
        runErrorSteps = action.callFollowing;
        break;
      }
      if (action.response) response = std::move(action.response);
      if (action.verdict == InterceptorVerdict::resolve) break;
    }
  }

  if (failure && runErrorSteps) {
    for (const auto& step : steps) {
      ErrorAction action;
      std::exception_ptr thrown;
      try {
        action = co_await step->onError(*failure, client);
      } catch (...) {
        thrown = std::current_exception();
      }
      if (thrown) {
        failure = asFailure(thrown, options);
        break;
      }
      if (action.verdict == InterceptorVerdict::resolve && action.response) {
        response = std::move(action.response);
        if (!response->request) response->request = options;
        failure.reset();
        break;
      }
      if (action.error) failure = std::move(action.error);
      if (!failure->requestOptions()) failure->setRequestOptions(options);
      if (action.verdict == InterceptorVerdict::reject) break;
    }
  }

  if (failure) throw std::move(*failure);
  co_return std::move(*response);
}

}  // namespace korvel::toolkit::http
