#include "app/services/protocols/get_protocol_catalog.h"

#include <exception>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

using Result = DataOrFailure<VpnProtocolCatalog>;

std::string messageOf(const json::Json& body) {
  if (body.is_object()) {
    const auto it = body.find("message");
    if (it != body.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  }
  return MyAPI::tr("unexpected_error");
}

Result fromReply(int status, const json::Json& body) {
  if (status == 404) return Result::data(VpnProtocolCatalog::wireGuardOnly());
  const bool success = status == 200 && body.is_object() && body.contains("status") && body["status"] == "success" &&
                       body.contains("data") && body["data"].is_object();
  if (!success) return Result::failure(messageOf(body));
  return Result::data(VpnProtocolCatalog::fromJson(body["data"]));
}

toolkit::async::Task<Result> catalogTask() {
  toolkit::http::Options options = MyAPI::_options();
  if (!DraxoVPNProtocol::nativeMissing()) options.headers.set("X-Korvel-Draxo-Wire-Version", "1");
  std::optional<toolkit::http::Response> response;
  std::optional<toolkit::http::Response> refused;
  std::exception_ptr error;
  try {
    response = co_await MyAPI::_http().get(ApiEndpoint::current() + "/protocols", options);
  } catch (const toolkit::http::HttpException& failure) {
    if (failure.response()) {
      refused = failure.response();
    } else {
      error = std::current_exception();
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) co_return Result::failure(MyAPI::formatErrorForUser(error), error);
  const toolkit::http::Response& answer = response ? *response : *refused;
  co_return fromReply(answer.statusCode, answer.data);
}

}  // namespace

toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> getProtocolCatalog() { return catalogTask().future(); }

}  // namespace korvel::app
