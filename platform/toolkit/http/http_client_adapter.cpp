#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::toolkit::http {

async::Future<StreamedResponse> HttpClientAdapter::stream(RequestOptionsPtr request, std::string body,
                                                          async::CancelToken cancel) {
  async::Executor& executor = *async::Executor::current();
  async::Completer<StreamedResponse> head(executor);
  async::Future<StreamedResponse> result = head.future();
  fetch(request, std::move(body), std::move(cancel)).onComplete([head, request, &executor](const async::Future<ResponseBody>& done) {
    if (std::exception_ptr error = done.error()) {
      head.tryCompleteError(error);
      return;
    }
    const ResponseBody& raw = done.value();
    auto stream = std::make_shared<BodyStream>(executor, request);
    stream->push(raw.body);
    stream->finish();
    head.tryComplete(StreamedResponse{raw.statusCode, raw.statusMessage, raw.headers, raw.url, request, std::move(stream)});
  });
  return result;
}

}  // namespace korvel::toolkit::http
