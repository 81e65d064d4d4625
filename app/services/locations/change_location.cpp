/*
 * Sends the request that moves a service and sorts the answer into success, a refusal for users in
 * Russia, or another failure. It takes the whole HTTP response from the account call instead of
 * only its data, because success is decided by status code and body together. Local checks run in
 * a fixed order, so an empty group is reported before an id that cannot stand in a path.
 */
#include "app/services/locations/change_location.h"

#include <optional>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/models/ru_closed_answer.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

toolkit::async::Task<DataOrFailure<>> changeLocation(ChangeLocationArgs args) {
  using Result = DataOrFailure<>;
  if (args.serviceId.empty()) co_return Result::failure("service_id is required");
  if (args.groupId.empty()) co_return Result::failure(MyAPI::tr("please_select_location_and_package"));
  std::optional<std::string> path = servicePath(args.serviceId, "/change-location");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));

  json::Json body = json::Json::object();
  // Left out rather than sent empty, so the server sees no city at all when the caller chose none.
  if (!args.cityId.empty()) body["city_id"] = args.cityId;
  body["group_id"] = args.groupId;
  body.update(RuClosedAnswer::requestFlags(args.acceptClosed));

  toolkit::http::Headers headers;
  headers.set("Content-Type", "application/json");
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend({
      .name = "change location",
      .path = std::move(*path),
      .method = "POST",
      .data = std::move(body),
      .headers = std::move(headers),
      .envelope = {.expect = EnvelopeData::any, .codeFrom = FailureCodeFrom::errorCode},
      .accountScope = std::move(args.accountScope),
      .isCurrent = std::move(args.isCurrent),
  });
  DataOrFailure<toolkit::http::Response> answer = co_await sending;
  if (answer.isSuccess()) {
    // Success needs no "data": a 200 with an object body whose "status" is "success".
    const toolkit::http::Response& response = *answer.data();
    const json::Json& reply = response.data;
    // The object test must precede value(), which needs an object. A 202 whose status is "success"
    // still goes on to the failure below.
    if (response.statusCode == 200 && reply.is_object() && reply.value("status", json::Json()) == "success") {
      co_return Result{};
    }
    std::string message = api_reply::message(reply).value_or(MyAPI::tr("unexpected_error"));
    logCallFailure("change location", message);
    co_return Result::failure(std::move(message));
  }
  if (answer.code() == std::optional<std::string>(RuClosedAnswer::kCode)) {
    // The frame has recorded the refusal; this only gives it its own text and the offer.
    const toolkit::http::HttpException* error = toolkit::http::asHttpException(answer.cause());
    // The cause may be something other than an HTTP error, or carry no response; such a refusal
    // falls through to the general failure with its code kept.
    if (error != nullptr && error->response()) {
      if (std::optional<RuClosedAnswer> closed = RuClosedAnswer::fromResponse(error->response()->statusCode,
                                                                              error->response()->data)) {
        // The parsed refusal travels as the details, which the caller reads back with any_cast to
        // RuClosedAnswer.
        co_return Result::expected(MyAPI::tr("ru_closed_title"), RuClosedAnswer::kCode, std::move(*closed));
      }
    }
  }
  co_return answer.failureAs<void>();
}

}  // namespace korvel::app
