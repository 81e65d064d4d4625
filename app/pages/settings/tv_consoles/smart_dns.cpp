#include "app/pages/settings/tv_consoles/smart_dns.h"

#include <exception>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using toolkit::async::Task;

// A text field of `object`, or none.
std::optional<std::string> textField(const json::Json& object, const char* name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

std::optional<std::string> codeOf(const json::Json& object) {
  if (auto code = textField(object, "code")) return code;
  return textField(object, "error_code");
}

std::optional<std::string> nonEmptyMessage(const json::Json& object) {
  auto message = textField(object, "message");
  if (message && !message->empty()) return message;
  return std::nullopt;
}

Task<DataOrFailure<json::Json>> bindTask() {
  std::exception_ptr failure;
  try {
    http::Options options = MyAPI::_options();
    options.headers.set("Accept", "application/json");
    if (MyAPI::accessToken) options.headers.set("Authorization", "Bearer " + *MyAPI::accessToken);
    const std::string url = ApiEndpoint::current() + std::string(kSmartDnsBindPath);
    http::Response response = co_await MyAPI::_http().post(url, {}, options);
    const json::Json& body = response.data;
    if (response.statusCode == 200 && body.is_object()) {
      const std::string status = text::trimmedAsciiLower(textField(body, "status").value_or(""));
      if (status != "error") {
        auto data = body.find("data");
        co_return DataOrFailure<json::Json>::data(data != body.end() && data->is_object() ? *data : body);
      }
    }
    co_return smartDnsFailureOf(body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (const http::HttpException* error = http::asHttpException(failure)) {
    if (const auto& response = error->response(); response && !response->body.empty()) {
      co_return smartDnsFailureOf(response->data);
    }
  }
  co_return DataOrFailure<json::Json>::failure(MyAPI::tr("unexpected_error"), failure);
}

}  // namespace

toolkit::async::Future<DataOrFailure<json::Json>> bindSmartDns() { return bindTask().future(); }

DataOrFailure<json::Json> smartDnsFailureOf(const json::Json& body) {
  const json::Json empty = json::Json::object();
  const json::Json& data = body.is_object() && body.contains("data") ? body["data"] : empty;
  std::optional<std::string> code = codeOf(body);
  if (!code) code = codeOf(data);
  if (code == "smartdns_not_public") return DataOrFailure<json::Json>::expected(MyAPI::tr("smartdns_error_not_public"), code);
  if (code == "smartdns_no_subscription") {
    return DataOrFailure<json::Json>::expected(MyAPI::tr("smartdns_error_no_subscription"), code);
  }
  if (code == "smartdns_no_client_addr") {
    return DataOrFailure<json::Json>::expected(MyAPI::tr("smartdns_error_no_client_addr"), code);
  }
  std::optional<std::string> message = nonEmptyMessage(body);
  if (!message) message = nonEmptyMessage(data);
  if (message) return DataOrFailure<json::Json>::expected(*message, code);
  return DataOrFailure<json::Json>::expected(MyAPI::tr("unexpected_error"), code);
}

std::string smartDnsBoundAddress(const json::Json& data) {
  if (auto ip = textField(data, "ip")) return *ip;
  if (auto bound = textField(data, "bound_ip")) return *bound;
  return "";
}

}  // namespace korvel::app
