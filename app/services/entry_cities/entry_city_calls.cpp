/*
 * Reads the cities a service may enter through and changes the chosen one, in two coroutines of
 * the same shape. Each checks its arguments, builds a call with entryCall, awaits
 * callerAccountSend and parses the "data" that successData lets through. Arguments that fail the
 * checks end the coroutine before anything is sent. When the change is refused for coming too
 * soon, withCooldown takes the reply out of the failure's cause and has entryCityCooldownSeconds
 * find the wait. The functions share no changing state, so a result depends on the arguments and
 * the reply alone.
 */
#include "app/services/entry_cities/entry_city_calls.h"

#include <cmath>
#include <regex>
#include <utility>

#include "app/services/api/api_reply.h"
#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/my_api.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Task;

namespace {

using Sent = DataOrFailure<http::Response>;
constexpr std::size_t kEntryCitiesReplyBytes = 128 * 1024;
constexpr const char* kCooldownCode = "entry_city_cooldown";

// Turns 0 and negative values into "none", so that the caller moves on to its next source instead
// of reporting a wait that is already over.
std::optional<std::int64_t> positive(std::optional<std::int64_t> value) {
  if (value && *value > 0) return value;
  return std::nullopt;
}

// The "data" of a success as an object (anything else reads as an empty one); none for an
// answer that is no success, whose failure `failed` is then set.
std::optional<json::Json> successData(const http::Response& response, DataOrFailure<json::Json>& failed) {
  const json::Json& body = response.data;
  // The status code alone is not enough: a 200 whose "status" is missing or differs from "success"
  // is a failure too, with the body's message or else the translated general text.
  if (response.statusCode == 200 && body.is_object()) {
    auto status = body.find("status");
    if (status != body.end() && *status == "success") {
      auto data = body.find("data");
      return data != body.end() && data->is_object() ? *data : json::Json::object();
    }
  }
  failed = DataOrFailure<json::Json>::failure(api_reply::message(body).value_or(MyAPI::tr("unexpected_error")));
  return std::nullopt;
}

ServiceCall entryCall(std::string name, std::string path, std::optional<AccountRequestScope> scope, CurrencyTest isCurrent) {
  ServiceCall call{.name = std::move(name), .path = std::move(path)};
  call.maxResponseBytes = kEntryCitiesReplyBytes;
  // Takes the failure's code from the body's "error_code"; withCooldown relies on this when it
  // compares code() with the cooldown code.
  call.envelope.codeFrom = FailureCodeFrom::errorCode;
  call.accountScope = std::move(scope);
  call.isCurrent = std::move(isCurrent);
  return call;
}

// Works in steps that may each come up empty: another code, no HTTP exception as the cause, no
// response in it, or no readable seconds. Each of these returns the failure as it was, without
// details.
template <class T>
DataOrFailure<T> withCooldown(const Sent& sent) {
  DataOrFailure<T> failed = sent.failureAs<T>();
  if (sent.code() != kCooldownCode) return failed;
  const http::HttpException* error = http::asHttpException(sent.cause());
  if (error == nullptr || !error->response()) return failed;
  const http::Response& answer = *error->response();
  // Stays null when the body has no such member, which entryCityCooldownSeconds takes as absent.
  json::Json seconds;
  if (answer.data.is_object()) {
    auto it = answer.data.find("retry_after_seconds");
    if (it != answer.data.end()) seconds = *it;
  }
  std::optional<std::int64_t> wait = entryCityCooldownSeconds(answer.headers.value("retry-after"), *sent.message(), seconds);
  if (!wait) return failed;
  // The details hold a std::int64_t, and std::any_cast needs exactly that type; another integer
  // type here would make callers' casts throw.
  return failed.withDetails(*wait);
}

}  // namespace

std::optional<std::int64_t> entryCityCooldownSeconds(const std::optional<std::string>& retryAfter,
                                                     const std::string& message, const json::Json& retryAfterSeconds) {
  if (retryAfterSeconds.is_number()) {
    // The fraction is cut, so 61.9 gives 61 and 0.4 gives 0, which does not count. A rejected
    // number falls through to the header and then the message.
    const double whole = std::trunc(retryAfterSeconds.get<double>());
    // The upper bound keeps the cast defined, since converting a double beyond the range of
    // std::int64_t is undefined behaviour.
    if (std::isfinite(whole) && whole > 0 && whole < 1e12) return static_cast<std::int64_t>(whole);
  } else if (!retryAfterSeconds.is_null()) {
    const std::string text = retryAfterSeconds.is_string() ? retryAfterSeconds.get<std::string>()
                                                           : json::valueText(retryAfterSeconds);
    if (auto seconds = positive(text::integerText(text))) return seconds;
  }
  if (retryAfter) {
    if (auto seconds = positive(text::integerText(text::trim(*retryAfter)))) return seconds;
  }
  // "Try again in 45 seconds" gives 45. The space is optional, and the first match in the text
  // wins. Being static, the pattern is compiled once.
  static const std::regex kSeconds(R"((\d+)\s*second)");
  std::smatch match;
  if (std::regex_search(message, match, kSeconds)) {
    const std::optional<std::uint64_t> digits = text::wholeNumber(match[1].str());
    // The digits are parsed as unsigned; the limit of 2^62 keeps the cast to the signed type from
    // turning negative.
    if (digits && *digits >= 1 && *digits < (1ULL << 62)) return static_cast<std::int64_t>(*digits);
  }
  return std::nullopt;
}

Task<DataOrFailure<ServiceEntryCitiesState>> getServiceEntryCities(GetEntryCitiesArgs args) {
  using Result = DataOrFailure<ServiceEntryCitiesState>;
  if (text::isBlank(args.serviceId)) co_return Result::failure("service_id is required");
  const std::optional<std::string> path = servicePath(args.serviceId, "/entry-cities");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  Task<Sent> sending = callerAccountSend(entryCall("entry cities", *path, args.accountScope, args.isCurrent));
  Sent sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<ServiceEntryCitiesState>();
  DataOrFailure<json::Json> failed;
  std::optional<json::Json> data = successData(*sent.data(), failed);
  if (!data) co_return failed.failureAs<ServiceEntryCitiesState>();
  co_return Result::data(ServiceEntryCitiesState::fromJson(*data));
}

Task<DataOrFailure<ChangeEntryCityResult>> changeServiceEntryCity(ChangeEntryCityArgs args) {
  using Result = DataOrFailure<ChangeEntryCityResult>;
  // Normalised before the checks, so " LED " is sent as "led" and a city of nothing but spaces is
  // caught as empty below.
  const std::string city = text::trimmedAsciiLower(args.city);
  if (text::isBlank(args.serviceId)) co_return Result::failure("service_id is required");
  if (city.empty()) co_return Result::failure("city is required");
  const std::optional<std::string> path = servicePath(args.serviceId, "/entry-city");
  if (!path) co_return Result::failure(invalidIdMessage("service_id"));
  ServiceCall call = entryCall("entry city change", *path, args.accountScope, args.isCurrent);
  call.method = "POST";
  call.headers.set("Content-Type", "application/json");
  call.data = json::Json{{"city", city}};
  Task<Sent> sending = callerAccountSend(std::move(call));
  Sent sent = co_await sending;
  // The wait is looked for in failed sends; a reply that got through but reports no success is
  // handled by successData below and carries no details.
  if (!sent.isSuccess()) co_return withCooldown<ChangeEntryCityResult>(sent);
  DataOrFailure<json::Json> failed;
  std::optional<json::Json> data = successData(*sent.data(), failed);
  if (!data) co_return failed.failureAs<ChangeEntryCityResult>();
  co_return Result::data(ChangeEntryCityResult::fromJson(*data));
}

}  // namespace korvel::app
