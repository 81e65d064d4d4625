#include "app/services/assistant/assistant_request.h"

#include <cctype>
#include <exception>
#include <utility>

#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;

// A segment as it may stand in the path: its decoded text is not empty and no dot segment,
// and it is written in the one encoded form of that text ("history", "a%20b").
bool canonicalSegment(std::string_view segment) {
  const std::string decoded = text::percentDecode(segment);
  if (!idPathSegment(decoded, IdSegment::encoded)) return false;
  return text::percentEncodeComponent(decoded) == segment;
}

// A query of encoded fields ("limit=50&before=c%2F1"): unreserved characters, "=", "&" and
// percent-escapes only.
bool plainQuery(std::string_view query) {
  for (std::size_t i = 0; i < query.size(); ++i) {
    const char c = query[i];
    if (c == '=' || c == '&') continue;
    if (c == '%') {
      if (i + 2 >= query.size() || !std::isxdigit(static_cast<unsigned char>(query[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(query[i + 2]))) {
        return false;
      }
      i += 2;
      continue;
    }
    if (text::percentEncodeComponent(std::string_view(&c, 1)).size() != 1) return false;
  }
  return true;
}

// The path below "/assistant/" with every segment checked: it names the assistant's own
// resources ("messages", "actions/a%2F1/confirm", "history?limit=50"), never another part
// of the API. Ids in it are percent-encoded as components, a query's fields likewise.
std::optional<std::string> assistantPath(std::string_view path) {
  std::string_view query;
  if (const std::size_t question = path.find('?'); question != std::string_view::npos) {
    query = path.substr(question + 1);
    path = path.substr(0, question);
    if (!plainQuery(query)) return std::nullopt;
  }
  if (path.empty()) return std::nullopt;
  std::string out = "/assistant";
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (!canonicalSegment(segment)) return std::nullopt;
    out += "/";
    out += segment;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  if (!query.empty()) out += "?" + std::string(query);
  return out;
}

bool isAssistantData(const json::Json& body) {
  if (!body.is_object()) return false;
  auto status = body.find("status");
  auto data = body.find("data");
  if (status == body.end() || *status != "success" || data == body.end() || !data->is_object()) return false;
  auto schema = data->find("schema");
  return schema != data->end() && schema->is_number_integer() && schema->get<long long>() == 1;
}

toolkit::async::Task<json::Json> requestTask(std::string path, AssistantRequestArgs args) {
  if (!MyAPI::accessToken) throw ZelFormatException("zel_sign_in");
  std::optional<std::string> checked = assistantPath(path);
  if (!checked) {
    logCallFailure("assistant", invalidIdMessage("path"));
    throw ZelFormatException("zel_unavailable");
  }
  MyApiAccountClient& client = MyApiAccountClient::instance();
  const AccountRequestScope scope = args.accountScope ? *args.accountScope : captureAccountRequestScope(client);
  const CurrencyTest callerTest = args.isCurrent;
  auto current = [scope, callerTest] { return scope.isCurrent() && (!callerTest || callerTest()); };

  AccountCallerRequest request;
  request.path = ApiEndpoint::current() + *checked;
  request.method = args.method;
  if (args.data) request.data = std::move(*args.data);
  request.receiveTimeout = kAssistantReceiveTimeout;
  request.retryAuth = false;
  request.isCurrent = callerTest;
  request.maxResponseBytes = kAssistantReplyBytes;

  std::optional<http::Response> response;
  std::exception_ptr error;
  try {
    toolkit::async::Task<http::Response> sending = _callerAccountRequest(&client, scope, std::move(request));
    response = co_await sending;
  } catch (...) {
    error = std::current_exception();
  }
  if (!current()) throw AccountRequestSuperseded();
  if (error) {
    if (const http::HttpException* failure = http::asHttpException(error)) {
      logCallFailure("assistant", failure->what());
      throw zelFailureFromHttpError(*failure);
    }
    std::rethrow_exception(error);
  }
  if (!isAssistantData(response->data)) {
    logCallFailure("assistant", "unexpected answer");
    throw ZelFormatException("zel_unavailable");
  }
  co_return std::move(response->data["data"]);
}

}  // namespace

ZelRequestFailure zelFailureFromHttpError(const http::HttpException& error) {
  const std::optional<http::Response>& answer = error.response();
  if (!answer && (error.kind() == http::FailureKind::connectionError || error.kind() == http::FailureKind::connectTimeout)) {
    return ZelRequestFailure::connectionFailure();
  }
  return ZelRequestFailure::fromResponse(error.statusCode(), answer ? answer->data : json::Json());
}

// Not itself a coroutine: the arguments are moved into the task's own frame.
toolkit::async::Task<json::Json> assistantRequest(std::string path, AssistantRequestArgs args) {
  return requestTask(std::move(path), std::move(args));
}

}  // namespace korvel::app
