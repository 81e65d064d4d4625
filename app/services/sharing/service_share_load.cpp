#include "app/services/sharing/service_share_load.h"

#include <optional>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

toolkit::async::Task<DataOrFailure<ShareLoad>> getServiceShareLoad(std::string serviceId) {
  using Result = DataOrFailure<ShareLoad>;
  if (serviceId.empty()) co_return Result::failure("service_id is required");
  const std::optional<std::string> path = servicePath(serviceId, "/load");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));

  // Every status is an answer, so that a 401 is refreshed and repeated once by the form and
  // any refusal reads as the one general text here.
  ServiceCall call{.name = "share load", .path = *path, .maxResponseBytes = kShareLoadReplyBytes, .acceptHttpStatus = true};
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  const DataOrFailure<http::Response> sent = co_await sending;
  // The form recorded its failure (no answer, a failed refresh) already.
  if (!sent.isSuccess()) co_return Result::expected(MyAPI::tr("unexpected_error"));

  const http::Response& answer = *sent.data();
  const json::Json& body = answer.data;
  std::optional<ShareLoad> load;
  if (answer.statusCode >= 200 && answer.statusCode <= 299 && json::textMember(body, "status") == "success") {
    load = ShareLoad::fromJson(body.is_object() && body.contains("data") ? body["data"] : json::Json());
  }
  if (load) co_return Result::data(std::move(*load));
  logCallFailure("share load", std::to_string(answer.statusCode));
  const std::exception_ptr cause =
      answer.statusCode >= 200 && answer.statusCode <= 299 ? nullptr : std::make_exception_ptr(http::HttpException::badStatus(answer));
  co_return Result::failure(MyAPI::tr("unexpected_error"), cause);
}

}  // namespace korvel::app
