#include "app/services/gifts/gift_request.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/sharing/share_request.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

using Result = DataOrFailure<json::Json>;
using Sent = DataOrFailure<http::Response>;

Result superseded() { return Result::expected(MyAPI::tr("promo_account_changed"), "account_superseded"); }

bool isCatalog(const std::string& method, const std::string& path) {
  return text::asciiUpper(method) == "GET" && path == kGiftCatalogPath;
}

// The headers of the store checkout context that the catalogue carries; this platform has
// no store, so there are none.
http::Headers checkoutContextHeaders() { return {}; }

ServiceCall giftCall(const std::string& method, const std::string& path, const std::optional<json::Json>& body,
                     http::Headers headers) {
  ServiceCall call{.name = "gift " + path, .path = path, .method = method, .headers = std::move(headers),
                   .maxResponseBytes = kGiftReplyBytes, .acceptHttpStatus = true};
  if (body) call.data = *body;
  return call;
}

// An error of the send that is not a superseded call or a failed refresh: the client's
// network text for an HTTP error, the error's own text otherwise.
std::optional<CallFailure> sendFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpException& e) {
    return CallFailure{.message = MyAPI::formatErrorForUser(e)};
  } catch (const std::exception& e) {
    return CallFailure{.message = e.what()};
  } catch (...) {
    return CallFailure{.message = MyAPI::tr("unexpected_error")};
  }
}

Result answerOf(const std::string& path, const http::Response& answer) {
  if (answer.statusCode >= 200 && answer.statusCode <= 299) {
    return Result::data(_shareBody(answer.data).value_or(json::Json::object()));
  }
  const json::Json body = answer.data.is_object() ? answer.data : json::Json::object();
  std::string message;
  if (const json::Json* text = json::presentMember(body, "message")) message = json::valueText(*text);
  else message = MyAPI::_getErrorMessage(answer.statusCode);
  std::optional<std::string> code;
  if (const json::Json* value = json::presentMember(body, "error_code")) {
    std::string text = json::valueText(*value);
    if (!text.empty()) code = std::move(text);
  }
  std::any details;
  if (const json::Json* data = json::objectMember(body, "data")) details = *data;
  logCallFailure("gift " + path, std::to_string(answer.statusCode) + " " + message);
  return Result::failure(std::move(message), std::make_exception_ptr(http::HttpException::badStatus(answer)),
                         std::move(code), std::move(details));
}

}  // namespace

toolkit::async::Task<Sent> _publicGiftRequest(std::string path, std::string method, std::optional<json::Json> body,
                                              http::Headers headers) {
  if (isCatalog(method, path) && MyAPI::hasAccessToken()) {
    http::Headers withToken = headers;
    withToken.set("Authorization", "Bearer " + *MyAPI::accessToken);
    toolkit::async::Task<Sent> first = publicSend(giftCall(method, path, body, std::move(withToken)));
    Sent sent = co_await first;
    const bool refused = sent.isSuccess() && (sent.data()->statusCode == 401 || sent.data()->statusCode == 403);
    const bool httpFailure = !sent.isSuccess() && http::asHttpException(sent.cause()) != nullptr;
    if (!refused && !httpFailure) co_return sent;
  }
  toolkit::async::Task<Sent> anonymous = publicSend(giftCall(method, path, body, std::move(headers)));
  co_return co_await anonymous;
}

toolkit::async::Task<Result> giftRequest(std::string method, std::string path, GiftRequestArgs args) {
  const http::Headers headers = isCatalog(method, path) ? checkoutContextHeaders() : http::Headers{};
  if (!args.auth) {
    toolkit::async::Task<Sent> sending = _publicGiftRequest(path, method, args.body, headers);
    const Sent sent = co_await sending;
    if (!sent.isSuccess()) co_return sent.failureAs<json::Json>();
    co_return answerOf(path, *sent.data());
  }

  const AccountRequestScope scope =
      args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };
  if (!current()) co_return superseded();

  ServiceCall call = giftCall(method, path, args.body, headers);
  call.accountScope = scope;
  call.isCurrent = callerTest;
  call.mapError = sendFailure;
  toolkit::async::Task<Sent> sending = callerAccountSend(std::move(call));
  const Sent sent = co_await sending;
  if (!current()) co_return superseded();
  if (!sent.isSuccess()) co_return sent.failureAs<json::Json>();
  co_return answerOf(path, *sent.data());
}

}  // namespace korvel::app
