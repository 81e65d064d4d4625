#include "app/services/account_deletion/account_confirmation_request.h"

#include <exception>
#include <utility>

#include "app/models/account_deletion/account_deletion_error.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/text/url.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// A client of its own for each request, closed when the request ends: the challenge calls
// are few, and none of them may pass through the main client's steps.
http::HttpClient confirmationClient() {
  http::BaseOptions base;
  base.connectTimeout = kConfirmationRequestTimeout;
  base.sendTimeout = kConfirmationRequestTimeout;
  base.receiveTimeout = kConfirmationRequestTimeout;
  base.responseType = http::ResponseType::json;
  base.contentType = "application/json";
  base.followRedirects = false;
  base.maxRedirects = 0;
  base.maxResponseBytes = kConfirmationReplyBytes;
  base.validateStatus = [](int status) { return status >= 200 && status < 300; };
  http::HttpClient client(std::move(base));
  ApiEndpoint::configureMirrorHttpClient(client);
  return client;
}

http::Options confirmationOptions(const std::string& accessToken, const std::string& method) {
  http::Options options;
  options.method = method;
  options.headers.set("Authorization", "Bearer " + accessToken);
  options.headers.set("X-Client-Platform", std::string(MyAPI::kPlatform));
  if (!ClientIdentity::version().empty()) options.headers.set("X-Client-Version", ClientIdentity::version());
  if (!ClientIdentity::installKind().empty()) options.headers.set("X-Client-Install", ClientIdentity::installKind());
  return options;
}

const json::Json* successDataOf(const json::Json& body) {
  if (!body.is_object()) return nullptr;
  auto status = body.find("status");
  if (status == body.end() || *status != "success") return nullptr;
  auto data = body.find("data");
  return data != body.end() && data->is_object() ? &*data : nullptr;
}

DataOrFailure<json::Json> failed(std::string_view call, const std::string& code) {
  logCallFailure(call, code);
  return deletionFailure<json::Json>(code);
}

}  // namespace

std::string deletionFailureText(std::string_view code) { return MyAPI::tr(deletion_error::textKeyOf(code)); }

AccountDeletionSession accountDeletionSession() {
  const json::Json claims = MyAPI::accessToken ? MyAPI::_tokenClaims(*MyAPI::accessToken) : json::Json::object();
  return AccountDeletionSession::of(MyAPI::accountRevision().value(), claims);
}

std::optional<std::string> deletionApiBase() {
  const std::string base = BuiltInBases::from(ApiEndpoint::context().hosts).primary;
  const std::optional<text::Url> url = text::Url::parse(base);
  if (!url || url->schemeLower() != "https" || url->host().empty() || url->userInfo() || url->query() ||
      url->fragment() || url->path() != "/api") {
    return std::nullopt;
  }
  return base;
}

std::string accountConfirmationFailureCode(const json::Json& body, std::optional<int> status) {
  if (body.is_object()) {
    auto code = body.find("error_code");
    if (code != body.end() && code->is_string() && deletion_error::isKnownBackendCode(code->get_ref<const std::string&>())) {
      return code->get<std::string>();
    }
  }
  if (status == 401) return std::string(deletion_error::sessionConfirmationRequired);
  return std::string(deletion_error::confirmationUnavailable);
}

Task<DataOrFailure<json::Json>> accountConfirmationRequest(std::string path, AccountDeletionSession session,
                                                           std::string method, std::optional<json::Json> body) {
  // The call's name leaves the query (a challenge id) out of the log.
  const std::string call = "account confirmation " + method + " " + path.substr(0, path.find('?'));
  if (!session.sameAs(accountDeletionSession()) || !MyAPI::accessToken) {
    co_return failed(call, std::string(deletion_error::accountIdentityChanged));
  }
  const std::optional<std::string> base = deletionApiBase();
  if (!base || !path.starts_with("/account/")) co_return failed(call, std::string(deletion_error::confirmationUnavailable));

  std::optional<http::Response> answer;
  std::exception_ptr error;
  const http::HttpClient client = confirmationClient();
  try {
    http::RequestBody data;
    if (body) data = std::move(*body);
    Future<http::Response> sent = client.request(*base + path, std::move(data), confirmationOptions(*MyAPI::accessToken, method));
    answer = co_await sent;
  } catch (...) {
    error = std::current_exception();
  }
  client.close(false);

  if (!session.sameAs(accountDeletionSession())) co_return failed(call, std::string(deletion_error::accountIdentityChanged));
  if (answer) {
    if (const json::Json* data = successDataOf(answer->data)) co_return DataOrFailure<json::Json>::data(*data);
    co_return failed(call, accountConfirmationFailureCode(answer->data, std::nullopt));
  }
  if (const http::HttpException* failure = http::asHttpException(error)) {
    const json::Json answered = failure->response() ? failure->response()->data : json::Json();
    co_return failed(call, accountConfirmationFailureCode(answered, failure->statusCode()));
  }
  co_return failed(call, std::string(deletion_error::confirmationUnavailable));
}

}  // namespace korvel::app
