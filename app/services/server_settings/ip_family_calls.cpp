#include "app/services/server_settings/ip_family_calls.h"

#include <exception>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/server_settings/settings_call_failures.h"

namespace korvel::app {

namespace {

using Result = DataOrFailure<IpFamilyPreference>;
namespace http = toolkit::http;

constexpr const char* kTail = "/ip-family";
// The answer is one small object.
constexpr std::size_t kReplyBytes = 64 * 1024;

std::string refusalKey(const std::string& code) {
  if (code == "at_least_one_family_required") return "ip_family_error_at_least_one_required";
  if (code == "ipv4_disable_unsupported") return "ip_family_error_ipv4_disable_unsupported";
  if (code == "ipv6_not_available") return "ip_family_error_ipv6_not_available";
  return "unexpected_error";
}

// The preference of a successful envelope's data; a reply that cannot be read fails with
// the reading's text.
Result preferenceOf(const json::Json& data, const char* name) {
  try {
    return Result::data(IpFamilyPreference::fromJson(data));
  } catch (const std::exception& e) {
    logCallFailure(name, e.what());
    return Result::failure(e.what(), std::current_exception());
  }
}

std::optional<Result> refusedId(const std::string& serviceId) {
  if (serviceId.empty()) return Result::failure("service_id is required");
  if (!idPathSegment(serviceId)) return Result::failure(invalidIdMessage("service_id"));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ipFamilyRefusalText(const json::Json& body) {
  if (std::optional<std::string> code = refusalCode(body)) return MyAPI::tr(refusalKey(*code));
  return bodyMessage(body);
}

toolkit::async::Task<Result> getIpFamily(GetIpFamilyArgs args) {
  if (std::optional<Result> refused = refusedId(args.serviceId)) co_return std::move(*refused);
  ServiceCall call{.name = "ip family",
                   .path = *servicePath(args.serviceId, kTail),
                   .maxResponseBytes = kReplyBytes,
                   .envelope = {.expect = EnvelopeData::object},
                   .accountScope = std::move(args.accountScope),
                   .isCurrent = std::move(args.isCurrent),
                   .mapError = userTextWithoutAnswer};
  toolkit::async::Task<DataOrFailure<json::Json>> reading = callerAccountCall(std::move(call));
  DataOrFailure<json::Json> data = co_await reading;
  if (!data.isSuccess()) co_return data.failureAs<IpFamilyPreference>();
  co_return preferenceOf(*data.data(), "ip family");
}

toolkit::async::Task<Result> setIpFamily(SetIpFamilyArgs args) {
  if (std::optional<Result> refused = refusedId(args.serviceId)) co_return std::move(*refused);
  ServiceCall call{.name = "set ip family",
                   .path = *servicePath(args.serviceId, kTail),
                   .method = "PUT",
                   .data = json::Json{{"ipv4_enabled", args.ipv4Enabled}, {"ipv6_enabled", args.ipv6Enabled}},
                   .headers = {{"Content-Type", "application/json"}, {"X-Korvel-Capabilities", "draxo_extra_port"}},
                   .maxResponseBytes = kReplyBytes,
                   .mapError = [](const std::exception_ptr& error) {
                     return httpRefusal(error, ipFamilyRefusalText, NoAnswer::userText);
                   }};
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<IpFamilyPreference>();
  const json::Json* data = successData(*sent.data(), EnvelopeData::object);
  if (data == nullptr) {
    std::string message = ipFamilyRefusalText(sent.data()->data).value_or(MyAPI::tr("unexpected_error"));
    logCallFailure("set ip family", message);
    co_return Result::failure(std::move(message));
  }
  co_return preferenceOf(*data, "set ip family");
}

}  // namespace korvel::app
