#include "app/services/server_settings/korvel_awg_params_calls.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/server_settings/settings_call_failures.h"

namespace korvel::app {

namespace {

using Result = DataOrFailure<KorvelAWGParams>;
namespace http = toolkit::http;

constexpr std::size_t kReplyBytes = 64 * 1024;

// A refused change names its rule by code; a read has only the body's message.
std::optional<std::string> writeRefusalText(const json::Json& body) {
  if (std::optional<std::string> code = refusalCode(body)) return MyAPI::tr(korvelAWGParamsErrorLocalizationKey(*code));
  return bodyMessage(body);
}

struct AwgCall {
  const char* name;
  bool write;
};

toolkit::async::Task<Result> awgCall(AwgCall kind, std::string serviceId, std::optional<KorvelAWGParams> params) {
  if (serviceId.empty()) co_return Result::failure("service_id is required");
  std::optional<std::string> path = servicePath(serviceId, "/korvel-awg-params");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  const BodyText bodyText = kind.write ? BodyText(writeRefusalText) : BodyText(bodyMessage);
  ServiceCall call{.name = kind.name, .path = std::move(*path)};
  if (params) {
    call.method = "PUT";
    call.data = params->toJson();
    call.headers.set("Content-Type", "application/json");
    call.headers.set("X-Korvel-Capabilities", "draxo_extra_port");
  }
  call.maxResponseBytes = kReplyBytes;
  call.mapError = [bodyText](const std::exception_ptr& error) {
    return httpRefusal(error, bodyText, NoAnswer::statusText);
  };
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<KorvelAWGParams>();
  if (const json::Json* data = successData(*sent.data(), EnvelopeData::object)) {
    try {
      co_return Result::data(KorvelAWGParams::fromJson(*data));
    } catch (const std::exception& e) {
      logCallFailure(kind.name, e.what());
      co_return Result::failure(e.what(), std::current_exception());
    }
  }
  std::string message = bodyText(sent.data()->data).value_or(MyAPI::tr("unexpected_error"));
  logCallFailure(kind.name, message);
  co_return Result::failure(std::move(message));
}

}  // namespace

toolkit::async::Task<Result> getKorvelAWGParams(std::string serviceId) {
  toolkit::async::Task<Result> reading = awgCall({"awg params", false}, std::move(serviceId), std::nullopt);
  co_return co_await reading;
}

toolkit::async::Task<Result> updateKorvelAWGParams(std::string serviceId, KorvelAWGParams params) {
  toolkit::async::Task<Result> writing = awgCall({"set awg params", true}, std::move(serviceId), std::move(params));
  co_return co_await writing;
}

}  // namespace korvel::app
