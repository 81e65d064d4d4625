#include "app/services/server_family/get_service_history.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_request.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

using Items = std::vector<ServiceHistoryItem>;
using Result = DataOrFailure<Items>;

constexpr const char* kCall = "service history";

bool refreshFailed(const std::exception_ptr& cause) {
  if (!cause) return false;
  try {
    std::rethrow_exception(cause);
  } catch (const detail::AccountRefreshFailed&) {
    return true;
  } catch (...) {
    return false;
  }
}

Result historyError() { return Result::expected(MyAPI::tr("service_history_error")); }

}  // namespace

toolkit::async::Task<Result> getServiceHistory(GetServiceHistoryArgs args) {
  std::vector<std::pair<std::string, std::string>> query;
  if (args.languageCode && !args.languageCode->empty()) query.emplace_back("lang", *args.languageCode);
  toolkit::async::Task<DataOrFailure<toolkit::http::Response>> sending = callerAccountSend({
      .name = kCall,
      .path = "/services/history",
      .queryParameters = std::move(query),
      .accountScope = std::move(args.accountScope),
      .isCurrent = std::move(args.isCurrent),
  });
  DataOrFailure<toolkit::http::Response> sent = co_await sending;
  if (!sent.isSuccess()) {
    // The frame has recorded the failure; the history keeps its own text for all but two.
    if (sent.code() == std::optional<std::string>("account_superseded") || refreshFailed(sent.cause())) {
      co_return sent.failureAs<Items>();
    }
    co_return historyError();
  }
  const toolkit::http::Response& response = *sent.data();
  const json::Json& body = response.data;
  const json::Json* list = nullptr;
  if (response.statusCode == 200 && body.is_object() && body.value("status", json::Json()) == "success") {
    auto data = body.find("data");
    if (data != body.end() && data->is_array()) {
      list = &*data;
    } else if (data != body.end() && data->is_object()) {
      auto services = data->find("services");
      if (services != data->end() && services->is_array()) list = &*services;
    }
  }
  if (list == nullptr) {
    logCallFailure(kCall, "unexpected answer");
    co_return Result::failure(MyAPI::tr("service_history_error"));
  }
  const time::MicroTime now = time::toMicroTime(toolkit::async::Executor::current()->clock().wallNow());
  Items items;
  for (const json::Json& element : *list) {
    if (!element.is_object()) continue;
    ServiceHistoryItem item = ServiceHistoryItem::fromJson(element, now);
    if (!item.id().empty()) items.push_back(std::move(item));
  }
  co_return Result::data(std::move(items));
}

}  // namespace korvel::app
